#include "sip/transfer.h"

#include "kernel/log.h"
#include "model/app.h"
#include "model/lookup.h"
#include "model/ui_messages.h"
#include "sip/call_builders.h"
#include "sip/call_messages.h"
#include "sip/call_placing.h"
#include "sip/call_requests.h"
#include "sip/media.h"
#include "sip/transactions.h"
#include "sipstack/stack_settings.h"

namespace pvx::dolcan {
namespace {

/// Time for the other parties to hang up first.
constexpr auto release_delay = 2s;

// The transferee.

/// The call on which the REFER came, for as long as the line has it.
call* referring_call(const ct_session& session)
{
    call* found = line_search_call(line_of(session),
                                   [&](const call& c) { return c.id == session.referred_by; });
    if (!found)
        log_info("first call is null!");
    return found;
}

void report_outcome(call& referrer, std::string_view status_line)
{
    phone& ph = phone_of(referrer);
    if (message_ptr notify = build_notify_msg(ph, referrer, "refer", "terminated", status_line))
        phone_send_request(ph, std::move(notify));
    else
        log_info("build notify message error!");
}

/// Lets the user go on with the target as with the first call: talking, or keeping it on hold.
void continue_with_target(line& ln, call& target)
{
    phone& ph = phone_of(ln);
    const call_id id = target.id;
    target.start = time_of_day();
    phone_init_media(ph, target, sdp_side::remote, channel_start::keep_off);

    if (is_current_call(target)) {
        line_raise(ln, line_event::lne_retrieve);
        line_raise(ln, line_event::lne_refresh);
    } else {
        if (target.pending == pending_kind::held)
            phone_reinvite(ph, target, reinvite_mode::hold);
        line_show_pending_call(ln);
    }
    if (call* kept = line_find_call(ln, id))
        phone_restore_media(ph, *kept);
}

int on_ct_connecting_remote_ringing(ct_session&)
{
    return 0;
}

int on_ct_connecting_first_call_end(ct_session& session)
{
    phone_cancel(phone_of(session), std::move(session.second_call));
    return 0;
}

int on_ct_connecting_remote_busy(ct_session& session)
{
    phone& ph = phone_of(session);
    phone_cancel(ph, std::move(session.second_call));
    if (call* first = referring_call(session)) {
        report_outcome(*first, "SIP/2.0 480 Remote Busy\r\n");
        phone_restore_media(ph, *first);
    }
    return 0;
}

int on_ct_remote_ringing_remote_answer(ct_session& session)
{
    call* first = referring_call(session);
    if (!first) // the user has passed it on meanwhile
        return on_ct_connecting_first_call_end(session);

    phone& ph = phone_of(session);
    call& target = *session.second_call;
    report_outcome(*first, "SIP/2.0 200 OK\r\n");
    if (!phone_ack(ph, target))
        log_info("phone ack error!");
    phone_disable_media(ph, *first);
    session.first_call = line_replace_call(*first, std::move(session.second_call));
    continue_with_target(line_of(session), target);
    return 0;
}

// The transferor.

/// The call rings back. A line that is busy with something else gets it as a held call. The call
/// becomes the line's only where the line will ring for it, since its row never refuses.
void give_back(line& ln, std::unique_ptr<call> c)
{
    if (!ln.cur_call && line_takes(ln, line_event::lne_local_ring)) {
        line_set_current_call(ln, std::move(c));
        line_raise(ln, line_event::lne_local_ring);
        return;
    }
    c->pending = pending_kind::held;
    klist_push_back(ln.pending_calls, std::move(c));
    line_show_pending_call(ln);
}

int on_ct_waiting_refer_response_success(ct_session&)
{
    return 0;
}

int on_ct_waiting_notify_success(ct_session& session)
{
    if (!phone_bye(phone_of(session), std::move(session.first_call)))
        log_info("phoen bye error!");
    return 0;
}

int on_ct_waiting_notify_failed(ct_session& session)
{
    phone_bye(phone_of(session), std::move(session.second_call));
    give_back(line_of(session), std::move(session.first_call));
    return 0;
}

int on_ct_waiting_notify_first_call_end(ct_session& session)
{
    session.first_call.reset();
    return 0;
}

int on_ct_waiting_notify_second_call_end(ct_session& session)
{
    session.second_call.reset();
    return 0;
}

// The same news means the same in the state before or after.
constexpr auto on_ct_connecting_remote_answer = on_ct_remote_ringing_remote_answer;
constexpr auto on_ct_remote_ringing_first_call_end = on_ct_connecting_first_call_end;
constexpr auto on_ct_waiting_refer_response_failed = on_ct_waiting_notify_failed;
constexpr auto on_ct_waiting_refer_response_notify_success = on_ct_waiting_notify_success;
constexpr auto on_ct_waiting_refer_response_notify_failed = on_ct_waiting_notify_failed;

using enum ct_event;
using enum ct_state;

constexpr state_op<ct_session> ct_connecting_state_op_array[] = {
    {second_call_ringing, on_ct_connecting_remote_ringing, remote_ringing},
    {second_call_failed, on_ct_connecting_remote_busy, ended},
    {second_call_answered, on_ct_connecting_remote_answer, ended},
    {first_call_end, on_ct_connecting_first_call_end, ended},
};

constexpr state_op<ct_session> ct_remote_ringing_state_op_array[] = {
    {second_call_answered, on_ct_remote_ringing_remote_answer, ended},
    {first_call_end, on_ct_remote_ringing_first_call_end, ended},
    {second_call_failed, on_ct_connecting_remote_busy, ended},
    {second_call_end, on_ct_connecting_remote_busy, ended},
};

constexpr state_op<ct_session> ct_waiting_refer_response_state_op_array[] = {
    {refer_accepted, on_ct_waiting_refer_response_success, waiting_notify},
    {refer_refused, on_ct_waiting_refer_response_failed, ended},
    {notify_success, on_ct_waiting_refer_response_notify_success, ended},
    {notify_failed, on_ct_waiting_refer_response_notify_failed, ended},
    {first_call_end, on_ct_waiting_notify_first_call_end, ended},
};

constexpr state_op<ct_session> ct_waiting_notify_state_op_array[] = {
    {notify_success, on_ct_waiting_notify_success, ended},
    {notify_failed, on_ct_waiting_notify_failed, ended},
    {first_call_end, on_ct_waiting_notify_first_call_end, ended},
    {second_call_end, on_ct_waiting_notify_second_call_end, waiting_notify},
    {second_call_failed, on_ct_waiting_notify_second_call_end, ended},
};

constexpr state_entry<ct_session> ct_session_state_entry[] = {
    {connecting, ct_connecting_state_op_array},
    {remote_ringing, ct_remote_ringing_state_op_array},
    {waiting_refer_response, ct_waiting_refer_response_state_op_array},
    {waiting_notify, ct_waiting_notify_state_op_array},
};

constexpr state_handle<ct_session> ct_session_state_handle{ct_session_state_entry};

// The session's timers.

timer_result ct_session_release_timer(ct_session& session)
{
    phone& ph = phone_of(session);
    phone_bye(ph, std::move(session.first_call));
    phone_bye(ph, std::move(session.second_call));
    klist_take(line_of(session).ct_sessions, session);
    return timer_result::done;
}

timer_result ct_session_give_up_timer(ct_session& session)
{
    ct_session_raise(session, session.transferee ? second_call_failed : notify_failed);
    return timer_result::done;
}

/// No state waits for ever. The transferor outlasts a transferee who lets the target ring out.
void limit_state(ct_session& session)
{
    ktimer& timers = timers_of(session);
    const auto give_up_after = [&](milliseconds time) {
        ktimer_restart(timers, time, ct_session_give_up_timer, session);
    };
    switch (session.state) {
    case connecting:
    case remote_ringing:
        return give_up_after(settings.unanswer_exp);
    case waiting_refer_response:
        return give_up_after(stack_settings.non_invite_ts_exp);
    case waiting_notify:
        return give_up_after(settings.unanswer_exp + stack_settings.invite_ts_exp);
    case ended:
        ktimer_reset(timers, ct_session_give_up_timer, session);
        return ktimer_set(timers, release_delay, ct_session_release_timer, session);
    }
}

ct_session* transfer_asked_on(const call& c)
{
    return klist_search(line_of(c).ct_sessions, [&](const ct_session& session) {
        return session.referred_by == c.id && session.state != ended;
    });
}

} // namespace

void ct_session_raise(ct_session& session, ct_event event)
{
    const ct_state before = session.state;
    if (state_proc_event(ct_session_state_handle, event, session) && session.state != before)
        limit_state(session);
}

void ct_session_start(line& ln, std::unique_ptr<call> first, std::unique_ptr<call> second)
{
    if (second) // the user has left it
        phone_disable_media(phone_of(ln), *second);
    for (call* taken : {first.get(), second.get()}) {
        if (taken)
            line_let_go(*taken);
    }
    ct_session& session = klist_push_back(ln.ct_sessions, std::make_unique<ct_session>(ln));
    session.first_call = std::move(first);
    session.second_call = std::move(second);
    session.state = waiting_refer_response;
    limit_state(session);
}

bool phone_transfer_invite(phone& ph, line& ln, std::string_view target)
{
    call* first = ln.cur_call.get();
    if (!first || !call_is_established(*first) || transfer_asked_on(*first))
        return false;
    const address_ptr destination = parse_destination(target, ph.registrar);
    if (!destination)
        return false;

    auto second = std::make_unique<call>(ln);
    log_info("create call addr:%p", second.get());
    call_set_account(*second, first->alias, first->contact);
    if (!call_place(ph, *second, *destination))
        return false;
    phone_disable_media(ph, *first);

    ct_session& session = klist_push(ln.ct_sessions, std::make_unique<ct_session>(ln));
    session.transferee = true;
    session.referred_by = first->id;
    session.second_call = std::move(second);
    session.state = connecting;
    limit_state(session);
    return true;
}

void ct_session_referrer_gone(call& c)
{
    if (ct_session* session = transfer_asked_on(c))
        ct_session_raise(*session, first_call_end);
}

} // namespace pvx::dolcan
