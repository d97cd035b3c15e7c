// Call transfer, on both sides of the REFER.
//
// The transferor's session owns the call being transferred and the consultation call, if any, until
// the outcome is known. The transferee's session owns only the call to the target: the first call
// stays on the line, whose handlers treat it like any other, and the two change places when the
// target answers. Every session ends by itself.
#pragma once

#include "model/ct_session.h"

namespace pvx::dolcan {

struct phone;

/// Follows the REFER that was just sent on the first call. When the transfer fails, that call comes
/// back: ringing (lne_local_ring) on an idle line, and as a held call on any other.
void ct_session_start(line& ln, std::unique_ptr<call> first,
                      std::unique_ptr<call> second = nullptr);

/// Calls the target that a REFER on the line's current call has named.
bool phone_transfer_invite(phone& ph, line& ln, std::string_view target);

/// Runs one event through the session's table. The session outlives this; its calls may not.
void ct_session_raise(ct_session& session, ct_session::event_type event);

/// Gives up a transfer that was asked for on this call, which is ending.
void ct_session_referrer_gone(call& c);

} // namespace pvx::dolcan
