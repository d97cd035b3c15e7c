// Operating mode 5: one call can be held, the target of a transfer is called at once, and the
// server joins the two when the phone ends both legs.
#include "kernel/log.h"
#include "line/actions.h"
#include "line/mode_handlers.h"
#include "line/timers.h"
#include "model/phone.h"
#include "sip/call_requests.h"
#include "sip/media.h"

namespace pvx::dolcan {
namespace {

bool hold_only_call(line& ln)
{
    if (ln.pending_calls.size() < settings.gi_max_pending_call - 1)
        return hold_current_call(ln) != nullptr;
    log_info("only one call can be held!");
    return false;
}

/// The record in this mode's own form for --newui, without the "CCP/1.0" header.
std::string bare_cdr(const call_record& record)
{
    return format("CDR\ndirection: %s\nnumber: %s\nname: %s\nstart: %lu\nduration: %lu\n",
                  record.direction == call_direction::in ? "IN" : "OUT", record.number, record.name,
                  record.start, record.duration);
}

} // namespace

int mode5_on_dial_lue_input(line& ln)
{
    accept_number(ln);
    if (!place_call(ln))
        return -1;
    if (ln.pending_calls.empty()) {
        announce(ln, {.standard = {"ss", format("display CONNECTING %s", ln.dial_number)},
                      .new_ui = "CONNECTING\nreason: call\n"});
    } else {
        line_ui_cmd(ln, "ss");
        line_ui_cmd(ln, "display PRESS 'Esc' FOR UNATTENDED TRANSFER");
    }
    return 0;
}

int mode5_on_connected_lue_hold(line& ln)
{
    if (!hold_only_call(ln))
        return -1;
    announce(ln,
             {.standard = {"LED:ON", "display HOLDING", "ss"}, .new_ui = "IDLE\nreason: hold\n"});
    return 0;
}

int mode5_on_connected_lue_hook_flash(line& ln)
{
    if (!hold_only_call(ln))
        return -1;
    announce(ln, {.standard = {"LED:ON", "dial", "dl"}, .new_ui = "DIAL\nreason: hold\n"});
    ln.flash_flag = true;
    return 0;
}

int mode5_on_holding_lne_refresh(line& ln)
{
    const auto record = take_ended_call(ln) ? close_record(ln) : std::nullopt;
    if (!record)
        return -1;
    report_far_end_gone(ln);
    announce(ln, {.new_ui = "CALLEND\n"});
    announce(ln, {.standard = {build_cdr_1(ln, *record)}, .new_ui = bare_cdr(*record)});
    drop_current_call(ln);
    start_call_end_timer(ln);
    return 0;
}

/// The far end has refused the hold, so the user is talking to it again.
int mode5_on_holding_lne_invite_fail(line& ln)
{
    call* held = pending_call(ln, pending_kind::held);
    if (!held) {
        log_info("no pending call!");
        return -1;
    }
    make_current(ln, *held);
    phone_enable_media(phone_of(ln), *held);
    announce(ln, {.standard = {callstate_message(ln)}});
    report_used(ln);
    return 0;
}

int mode5_on_ct_dial_lue_input(line& ln)
{
    accept_number(ln);
    if (on_ct_waiting_lne_ct_wt_timeout(ln) != 0)
        return -1;
    announce(ln, {.standard = {"ss", "display HANGUP FOR BLNDXFR"},
                  .new_ui = "TRANSFERING\nmessage: HANGUP FOR BLIND TRANSFER\n"});
    return 0;
}

int mode5_on_ct_waiting_lue_hook_off(line& ln)
{
    if (call* held = pending_call(ln, pending_kind::held)) {
        phone_bye(phone_of(ln), line_take_call(*held));
        hang_up(ln);
        report_idle(ln);
        return 0;
    }
    hang_up(ln);
    line_ui_cmd(ln, "ss");
    line_ui_cmd(ln, "idle");
    line_show_pending_call(ln);
    line_ui_cmd(ln, build_cdr_1(ln, unanswered_record(ln, call_direction::out)));
    return 0;
}

} // namespace pvx::dolcan
