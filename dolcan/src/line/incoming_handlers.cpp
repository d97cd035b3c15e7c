// A call that rings here: a new one, or a held one that the far end has handed back.
#include "common/console.h"
#include "line/actions.h"
#include "line/handlers.h"
#include "line/tables.h"
#include "line/timers.h"
#include "model/app.h"
#include "sip/call_messages.h"
#include "sip/call_requests.h"
#include "sip/incoming_invite.h"

namespace pvx::dolcan {
namespace {

constexpr std::size_t max_caller_text = 127;

/// The caller's number, behind that of the account where the user interface knows several.
std::string caller_text(const line& ln)
{
    const auto id = get_line_id(ln);
    const std::string number = line_get_user_name(ln);
    return (id ? format("#%d%s", *id, number) : number).substr(0, max_caller_text);
}

std::string caller_id_message(const line& ln)
{
    return format("ci(%s,%s)", caller_text(ln), line_get_display_name(ln));
}

std::string ring_message(const line& ln)
{
    return format("rg%d", ln.ring_type);
}

bool forwards_on_no_answer(const alias* account)
{
    return account && alias_forwards(*account) &&
           (account->i_forward_type == forwarding::no_answer ||
            account->i_forward_type == forwarding::busy_or_no_answer);
}

void wait_for_user(line& ln)
{
    start_guard_timer(ln, settings.unanswer_exp, line_incoming_call_noresponse_timeout);
}

/// The call has stopped ringing by the doing of the caller or the user.
void report_missed_call(line& ln)
{
    announce(ln, {.standard = {"ss"}, .old_ui = {"hu"}});
    report_idle(ln, unanswered_record(ln, call_direction::in));
}

/// The call has stopped ringing because its time is up.
void report_rung_out(line& ln)
{
    line_ui_cmd(ln, "ss");
    report_idle(ln);
}

call* waiting_caller(const line& ln)
{
    return klist_search(ln.pending_calls, [](const call& c) {
        return c.pending == pending_kind::waiting && call_awaits_our_answer(c);
    });
}

/// Once the line has come to rest, free, the first caller still waiting rings it like a new one.
timer_result line_waiting_call_timer(line& ln)
{
    call* waiting = waiting_caller(ln);
    if (!waiting || ln.cur_call || ln.state != line_state::idle ||
        !line_takes(ln, line_event::lne_call_in))
        return timer_result::done;
    const osip_message_t& invite = *waiting->inv_trans->orig_request;
    std::unique_ptr<call> c = line_take_call(*waiting);
    report_pending(ln);
    phone_ring(ln, std::move(c), invite);
    return timer_result::done;
}

} // namespace

void line_after_event(line& ln)
{
    line_send_state(ln);
    if (ln.state == line_state::idle && waiting_caller(ln)) {
        ktimer_reset(timers_of(ln), line_waiting_call_timer, ln);
        defer(ln, line_waiting_call_timer);
    }
}

int on_idle_lne_call_in(line& ln)
{
    const std::string caller_id = caller_id_message(ln);
    announce(ln, {.standard = {caller_id, ring_message(ln)},
                  .old_ui = {caller_id},
                  .state_body = format("nunmber: %s\nname: %s\n", caller_text(ln),
                                       line_get_display_name(ln))});
    if (forwards_on_no_answer(ln.cur_alias))
        start_guard_timer(ln, settings.unanswer_fw_exp, line_incoming_call_noanswer_forward);
    else
        wait_for_user(ln);
    return 0;
}

int on_dial_lne_call_in(line& ln)
{
    announce(ln, {.standard = {"idle", caller_id_message(ln), ring_message(ln)}});
    wait_for_user(ln);
    return 0;
}

int on_ringing_lue_hook_on(line& ln)
{
    if (!ln.cur_call)
        return -1;
    stop_guard_timer(ln);
    announce(ln, {.standard = {"ss", "CONNECTED", callstate_message(ln)},
                  .state_body = call_details(ln) + '\n'});
    report_pending(ln);
    report_used(ln);
    print("call i_sdp_flag:%d\n", ln.cur_call->i_sdp_flag);
    answer_call(*ln.cur_call);
    return 0;
}

int on_ringing_lue_hook_off(line& ln)
{
    report_missed_call(ln);
    reject_current_call(ln, SIP_BUSY_HERE);
    return 0;
}

int on_ringing_lue_dnd(line& ln)
{
    report_missed_call(ln);
    reject_current_call(ln, SIP_TEMPORARILY_UNAVAILABLE);
    return 0;
}

int on_ringing_lne_call_end(line& ln)
{
    report_missed_call(ln);
    drop_current_call(ln);
    return 0;
}

int on_ringing_noresponse_timeout(line& ln)
{
    report_rung_out(ln);
    report_record(ln, unanswered_record(ln, call_direction::in));
    if (settings.gi_omode == 5 && ln.cur_call)
        phone_unanswer(phone_of(ln), *ln.cur_call, SIP_RINGING);
    reject_current_call(ln, SIP_REQUEST_TIME_OUT);
    return 0;
}

int on_ringing_noanswer_forward(line& ln)
{
    // The line's account changes when a second call comes in; the call's own does not.
    const call* c = ln.cur_call.get();
    if (!c || !c->inv_trans || !c->alias ||
        !forward_process(phone_of(ln), *c->inv_trans, *c->alias))
        return on_ringing_noresponse_timeout(ln);
    report_rung_out(ln);
    report_record(ln, unanswered_record(ln, call_direction::in));
    drop_current_call(ln);
    return 0;
}

int on_idle_lne_retrieve(line& ln)
{
    const std::string number = line_get_user_name(ln);
    announce(ln,
             {.standard = {format("SCRI PICK UP TO RECONNECT %s", number), "lchold"},
              .state_body = format("number: %s\nname: %s\n", number, line_get_display_name(ln))});
    wait_for_user(ln);
    return 0;
}

int on_retrieving_lue_hook_on(line& ln)
{
    announce(ln,
             {.standard = {"dial", "ss", callstate_message(ln)}, .state_body = call_details(ln)});
    report_pending(ln);
    report_used(ln);
    reconnect_current_call(ln);
    return 0;
}

int on_retrieving_lue_hook_off(line& ln)
{
    report_missed_call(ln);
    hang_up(ln);
    return 0;
}

int on_retrieving_noresponse_timeout(line& ln)
{
    report_rung_out(ln);
    hang_up(ln);
    return 0;
}

} // namespace pvx::dolcan
