// The hold key and the hook flash: holding a call, swapping two, and taking one back.
#include "line/actions.h"
#include "line/handlers.h"
#include "line/timers.h"
#include "model/phone.h"
#include "sip/media.h"

namespace pvx::dolcan {
namespace {

/// With --pending-lbc, the user can ask for the held call of one particular number.
bool number_is_chosen(const line& ln)
{
    return settings.gi_pending_lbc && ln.pending_index != 0;
}

/// The number that `pending_index` chooses, or null.
const contact* get_contact_by_id(const line& ln)
{
    if (settings.gi_mul_svr) {
        const alias* account = group_get_alias_by_id(group_of(ln), ln.pending_index + 1);
        return account ? klist_first(account->contact_list) : nullptr;
    }
    return ln.cur_alias ? alias_get_contact_by_id(*ln.cur_alias, ln.pending_index - 1) : nullptr;
}

auto pending_call_contact_cmp(const contact* number)
{
    return [number](const call& c) { return c.contact == number; };
}

call* choose_pending_call(line& ln)
{
    const contact* number = number_is_chosen(ln) ? get_contact_by_id(ln) : nullptr;
    if (!number)
        return klist_first(ln.pending_calls);
    ln.pending_index = 0;
    return klist_search(ln.pending_calls, pending_call_contact_cmp(number));
}

} // namespace

int on_connected_lue_hold(line& ln)
{
    if (!hold_current_call(ln))
        return -1;
    announce(ln, {.standard = {"LED:ON", "display HOLDING", "ss"},
                  .state_body = format("number: %s", ln.dial_number)});
    return 0;
}

int on_connected_lue_hook_flash(line& ln)
{
    const contact* chosen = number_is_chosen(ln) ? get_contact_by_id(ln) : nullptr;
    if (number_is_chosen(ln) && !chosen)
        return -1;
    const bool swaps =
        chosen ? klist_search(ln.pending_calls, pending_call_contact_cmp(chosen)) != nullptr
               : ln.pending_calls.size() + 1 == settings.gi_max_pending_call;
    if (!hold_current_call(ln))
        return -1;

    // To swap, the line passes through DIAL, where a second flash takes the other call.
    if (swaps) {
        defer(ln, line_hook_flash_timer);
        return 0;
    }

    announce(ln, {.standard = {"LED:ON", "dial", "dl"}, .state_body = "reason: hold\n"});
    ln.flash_flag = true;
    if (settings.gi_mul_svr || settings.gi_mul_num)
        line_show_pending_call(ln);
    return 0;
}

int on_holding_lue_hold(line& ln)
{
    return move_on_if(!ui_speaks(ui_dialect::old_ui) &&
                      return_to_call(ln, klist_last(ln.pending_calls)));
}

int on_holding_lue_hook_flash(line& ln)
{
    announce(ln, {.standard = {"dial", "dl"}, .state_body = "reason: hold\n"});
    return move_on_if(!ui_speaks(ui_dialect::old_ui));
}

int on_holding_lue_input(line& ln)
{
    return settings.gi_dial_on_hold ? on_dial_lue_input(ln) : -1;
}

int on_holding_lne_refresh(line& ln)
{
    if (take_ended_call(ln))
        return on_held_lne_call_end(ln);

    // Only a waiting call has come or gone.
    line_show_pending_call(ln);
    line_send_state(ln);
    return -1;
}

int on_holding_lne_retrieve(line& ln)
{
    if (!ln.cur_call)
        return -1;
    line_ui_cmd(ln, "ss");
    announce(ln, {.standard = {callstate_message(ln)},
                  .new_ui = format("CONNECTED\nreason: retrieve\n%s\n", call_details(ln))});
    report_used(ln);
    phone_enable_media(phone_of(ln), *ln.cur_call);
    return 0;
}

int on_dial_lue_hold(line& ln)
{
    return move_on_if(!ui_speaks(ui_dialect::old_ui) &&
                      return_to_call(ln, choose_pending_call(ln)));
}

int on_dial_lne_retrieve(line& ln)
{
    if (!ln.cur_call)
        return -1;
    line_ui_cmd(ln, "ss");
    reconnect_current_call(ln);
    return on_connected_lne_refresh(ln);
}

int on_idle_lue_retrieve(line& ln)
{
    if (ln.pending_calls.empty() || ui_speaks(ui_dialect::old_ui))
        return -1;
    line_ui_cmd(ln, "dial");
    if (on_dial_lue_hold(ln) == 0)
        return 0;
    report_idle(ln);
    return -1;
}

int on_call_end_lue_hook_flash(line& ln)
{
    if (on_dial_lue_hold(ln) == 0)
        return 0;
    hang_up_and_dial_again(ln);
    return -1;
}

} // namespace pvx::dolcan
