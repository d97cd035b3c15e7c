// What the phone does to a call over SIP: place it, answer it, change it, refer it and end it. Each
// operation keeps the call and its media in step with the message it sends. None raises a line
// event.
#pragma once

#include "sipstack/handles.h"

namespace pvx::dolcan {

struct call;
struct line;
struct phone;

enum class invite_result { placed, failed, not_registered };

/// Places a call, which becomes the line's current one. The marks at the head of the number are
/// used up: "_" (anonymous) becomes a blank, and "#" with a digit (which account) is removed.
invite_result phone_invite(phone& ph, line& ln, std::string& number);

enum class reinvite_mode { hold, retrieve, conference, t38 };

/// Switches the call's channel and tells the peer. The call need not be the current one.
bool phone_reinvite(phone& ph, call& c, reinvite_mode mode);

/// Answers an incoming call with 200 and starts its voice. The call need not be the current one.
bool phone_connect(phone& ph, call& c);

/// Answers an incoming call with any other status. After a final one the caller lets the call go.
/// Does nothing once the call has had its final answer.
void phone_unanswer(phone& ph, call& c, int status);

/// Acknowledges the 200 that the call has just received; does nothing when that was done.
bool phone_ack(phone& ph, call& c);

/// Sends an ACK now, and again for each copy of the answer that it is for.
bool phone_send_ack(phone& ph, osip_message_t& ack);

/// These two always end the call, and accept a null one. Each sends what the call's progress asks
/// for: CANCEL for an outgoing call that is not answered yet, once its INVITE has had any answer;
/// 486 for an incoming one; else BYE. False when the peer could not be told.
bool phone_cancel(phone& ph, std::unique_ptr<call> c);
bool phone_bye(phone& ph, std::unique_ptr<call> c);

/// Their first half: tells the peer, once, and leaves the call with its owner.
bool phone_hang_up(phone& ph, call& c);

/// Sends the CANCEL that has waited for the first answer to this INVITE, whose call is gone; false
/// when none waits.
bool phone_send_waiting_cancel(phone& ph, const osip_transaction_t& invite);

/// The Replaces value that names this call to its peer; unescaped, as phone_refer takes it.
std::string call_replaces_text(const call& c);

/// Asks the call's peer to call the target. With a server, the REFER is addressed to that.
bool phone_refer(phone& ph, call& c, std::string_view target, std::string_view replaces = {},
                 std::string_view server = {});

} // namespace pvx::dolcan
