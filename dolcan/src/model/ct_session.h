// A call transfer under way, on either side. The session owns its two calls until it gives one back
// to the line or ends it.
#pragma once

#include "model/call.h"

namespace pvx::dolcan {

enum class ct_state {
    ended = 1, // waits for its release
    waiting_refer_response = 2,
    waiting_notify = 3,
    remote_ringing = 5,
    connecting = 6,
};

enum class ct_event {
    refer_accepted,
    refer_refused,
    second_call_ringing,
    second_call_failed,
    second_call_answered,
    first_call_end,
    second_call_end,
    notify_success,
    notify_failed,
};

struct ct_session : obj_header, timer_owner {
    using state_type = ct_state;
    using event_type = ct_event;

    explicit ct_session(line& owner);

    ct_state state = ct_state::ended;
    bool transferee = false; // the far end sent the REFER, and we call the target
    call_id
        referred_by{}; // transferee: the first call, which the line keeps until the target answers
    std::unique_ptr<call> first_call;  // the call that is being transferred
    std::unique_ptr<call> second_call; // the call to the target; a blind transferor has none
};

/// The first of the session's calls that matches, or null.
template <class Matches>
call* ct_session_search_call(const ct_session& session, Matches matches)
{
    for (call* c : {session.first_call.get(), session.second_call.get()}) {
        if (c && matches(*c))
            return c;
    }
    return nullptr;
}

} // namespace pvx::dolcan
