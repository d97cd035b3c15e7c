#include "line/actions.h"

#include "kernel/log.h"
#include "line/reports.h"
#include "line/timers.h"
#include "model/phone.h"
#include "sip/call_requests.h"
#include "sip/media.h"
#include "sip/transfer.h"
#include "sipstack/message.h"

namespace pvx::dolcan {
namespace {

constexpr milliseconds transfer_window = 2s;
constexpr milliseconds indication_tone_delay = 500ms;

void forget_transfer_of(line& ln, const call& c)
{
    if (ln.transfer_call == c.id)
        ln.transfer_flag = transfer_kind::none;
}

bool resume_call(line& ln, call& held)
{
    if (phone_reinvite(phone_of(ln), held, reinvite_mode::retrieve))
        return true;
    log_info("retrieve failed!");

    // A call whose gateway has gone can never be resumed, and so could never be hung up either.
    std::unique_ptr<call> unresumed = line_take_call(held);
    if (unresumed->session && unresumed->session.get()->connection) {
        klist_push(ln.pending_calls, std::move(unresumed));
    } else {
        phone_bye(phone_of(ln), std::move(unresumed));
        report_pending(ln);
    }
    return false;
}

/// Where the current call leads, as the target of a REFER; without one, the number just dialled.
std::string transfer_target(const line& ln)
{
    const call* c = ln.cur_call.get();
    if (c && !c->ct_number.empty())
        return c->ct_number;

    // Nobody has dialled a call that came in or was redirected.
    const osip_from_t* party = c && c->dialog ? c->dialog->remote_uri : nullptr;
    return party && party->url ? format("<%s>", uri_to_string(*party->url)) : ln.dial_number;
}

} // namespace

void cut_at_dial_key(line& ln)
{
    const bool pound_is_dialled =
        settings.gi_pound_key_as_digit || settings.gi_mul_svr || settings.gi_mul_num;
    if (!pound_is_dialled && ln.dial_number.size() > 1)
        ln.dial_number.resize(std::min(ln.dial_number.size(), ln.dial_number.rfind('#')));
}

void accept_number(line& ln)
{
    ln.dial_number = ln.input;
    cut_at_dial_key(ln);
}

bool place_call(line& ln)
{
    const invite_result result = phone_invite(phone_of(ln), ln, ln.dial_number);
    if (result != invite_result::placed) {
        const bool unregistered = result == invite_result::not_registered;
        announce(ln,
                 {.standard = {"ss", unregistered ? "display NOT REGISTERED" : "display LINE ERROR",
                               "bz"}});
        return false;
    }
    ln.cur_call->ct_number = trim(ln.dial_number);
    return true;
}

void hang_up_and_dial_again(line& ln)
{
    defer(ln, line_hook_off_timer);
    defer(ln, line_hook_on_timer);
}

bool answer_call(call& c)
{
    c.start = time_of_day();
    return phone_connect(phone_of(c), c);
}

void hang_up(line& ln)
{
    stop_guard_timer(ln);
    ln.transfer_flag = transfer_kind::none;
    ln.flash_flag = false;
    if (ln.cur_call)
        phone_bye(phone_of(ln), line_take_current_call(ln));
}

void drop_current_call(line& ln)
{
    stop_guard_timer(ln);
    ln.flash_flag = false;
    line_take_current_call(ln);
}

void reject_current_call(line& ln, int status)
{
    if (ln.cur_call)
        phone_unanswer(phone_of(ln), *ln.cur_call, status);
    drop_current_call(ln);
}

call* hold_current_call(line& ln, list_end where)
{
    if (!ln.cur_call || !phone_reinvite(phone_of(ln), *ln.cur_call, reinvite_mode::hold)) {
        log_info("hold failed!");
        return nullptr;
    }
    stop_guard_timer(ln);
    forget_transfer_of(ln, *ln.cur_call);
    ln.cur_call->pending = pending_kind::held;
    std::unique_ptr<call> held = line_take_current_call(ln);
    return where == list_end::head ? &klist_push(ln.pending_calls, std::move(held))
                                   : &klist_push_back(ln.pending_calls, std::move(held));
}

void make_current(line& ln, call& pending)
{
    stop_guard_timer(ln);
    forget_transfer_of(ln, pending);
    if (pending.alias)
        ln.cur_alias = pending.alias;
    if (!is_current_call(pending)) // a call that rings back is the line's already
        line_set_current_call(ln, line_take_call(pending));
}

bool take_back(line& ln, call* pending)
{
    if (!pending)
        return false;
    if (pending->pending == pending_kind::waiting) {
        ln.transfer_flag = transfer_kind::none; // a new caller is not the target of a transfer
        answer_call(*pending);
    } else if (!resume_call(ln, *pending)) {
        return false;
    }
    make_current(ln, *pending);
    return true;
}

bool return_to_call(line& ln, call* pending)
{
    if (!take_back(ln, pending))
        return false;
    announce(ln, {.standard = {"ss"}});
    report_call_taken_back(ln);
    return true;
}

void reconnect_current_call(line& ln)
{
    if (ln.cur_call)
        phone_enable_media(phone_of(ln), *ln.cur_call);
    start_guard_timer(ln, indication_tone_delay, lne_indication_tone_timer);
}

call* pending_call(const line& ln, pending_kind kind)
{
    return klist_search(ln.pending_calls, [kind](const call& c) { return c.pending == kind; });
}

bool take_ended_call(line& ln)
{
    call* ended = klist_search(ln.pending_calls, [](const call& c) { return c.end != 0; });
    if (ended)
        make_current(ln, *ended);
    return ended != nullptr;
}

void request_transfer(line& ln, const call& held)
{
    ln.transfer_flag = transfer_kind::requested;
    ln.transfer_call = held.id;
}

call* call_to_transfer(const line& ln)
{
    if (ln.transfer_flag != transfer_kind::requested)
        return nullptr;
    return klist_search(ln.pending_calls, [&](const call& c) { return c.id == ln.transfer_call; });
}

void open_transfer_window(line& ln)
{
    announce(ln, {.standard = {"ss", "display HANGUP FOR BLNDXFR"},
                  .state_body = "message: HANGUP FOR BLIND TRANSFER\n"});
    start_guard_timer(ln, transfer_window, line_ct_waiting_timeout);
}

bool transfer_blind(line& ln, call& held, std::string_view target)
{
    if (!phone_refer(phone_of(ln), held, target))
        return false;
    ct_session_start(ln, line_take_call(held));
    return true;
}

void hang_up_and_transfer(line& ln, call* held)
{
    const std::string target = transfer_target(ln);
    hang_up(ln);
    if (held && transfer_blind(ln, *held, target))
        line_show_pending_call(ln);
}

void transfer_attended(line& ln, call& held)
{
    // The session copes with a REFER that could not be sent as with one that got no answer.
    phone_refer(phone_of(ln), held, transfer_target(ln), call_replaces_text(*ln.cur_call));
    ct_session_start(ln, line_take_call(held), line_take_current_call(ln));
    hang_up(ln);
}

} // namespace pvx::dolcan
