#include "sip/call_ending.h"

#include "kernel/log.h"
#include "model/lookup.h"
#include "sip/call_requests.h"
#include "sip/transfer.h"

namespace pvx::dolcan {
namespace {

void release_if_left(line& ln, call_id id)
{
    if (call* left = line_find_call(ln, id))
        phone_bye(phone_of(ln), line_take_call(*left));
}

void pending_call_ended(line& ln, call& c)
{
    // While the user holds, the line reports the call's end and needs the call for that.
    if (ln.state == line_state::holding)
        c.end = time_of_day();
    else
        line_take_call(c);
    line_raise(ln, line_event::lne_refresh);
}

} // namespace

void call_end_with(call& c, line_event event)
{
    line& ln = line_of(c);
    const call_id id = c.id;

    // A state that has no use for the event must still learn that its call is gone: the states
    // of a call know lne_call_end, and those of an attempt know lne_timeout.
    for (const line_event next : {event, line_event::lne_call_end, line_event::lne_timeout}) {
        if (line_raise(ln, next) || !line_find_call(ln, id))
            break;
        phone_hang_up(phone_of(ln), c);
    }
    release_if_left(ln, id);
}

void call_ended_by_peer(call& c)
{
    line& ln = line_of(c);
    const call_id id = c.id;
    c.over = true;
    ct_session_referrer_gone(c);

    if (ct_session* session = phone_search_ct_session_by_call(phone_of(ln), c)) {
        const bool is_first = session->first_call.get() == &c;
        ct_session_raise(*session, is_first ? ct_event::first_call_end : ct_event::second_call_end);
    } else if (is_current_call(c)) {
        call_end_with(c, line_event::lne_call_end);
    } else {
        pending_call_ended(ln, c);
    }
    release_if_left(ln, id);
}

void call_end_without_voice(call& c)
{
    log_info("no voice line was accepted!");
    phone_hang_up(phone_of(line_of(c)), c);
    if (!is_current_call(c))
        return call_ended_by_peer(c);
    line_of(c).fail_status = SIP_NOT_ACCEPTABLE_HERE;
    call_end_with(c, line_event::reinvite_fail);
}

} // namespace pvx::dolcan
