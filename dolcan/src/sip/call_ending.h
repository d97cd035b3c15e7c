// Calls that end because of what the network did. The call's owner is told, and the call is
// released whatever the owner makes of that.
#pragma once

#include "model/line.h"

namespace pvx::dolcan {

/// Raises the event for the line's current call, which has ended or failed.
void call_end_with(call& c, line_event event);

/// The call's dialog is over, wherever the call is: current, pending or in a transfer.
void call_ended_by_peer(call& c);

/// The peer has answered our offer and taken none of our voice, or has left unanswered an offer
/// that it had to answer: the call is ended with BYE, for the line's current call as a failed
/// re-INVITE. Whatever asked for an ACK has had it.
void call_end_without_voice(call& c);

} // namespace pvx::dolcan
