// Reliability around the answer to an INVITE. The stack forgets an INVITE at its 2xx, so the phone
// itself repeats that answer until the ACK, repeats its ACK for each copy of a 2xx, and drops
// copies of an INVITE that it has answered.
#pragma once

#include "model/phone.h"

namespace pvx::dolcan {

/// To be told of every answer to an INVITE as it is sent. A 180 and a 2xx are kept for repeating,
/// and a final answer ends the repeating of its 180.
void resend_note_answer(phone& ph, const osip_message_t& answer, std::string_view text,
                        const host_port& destination);

/// Drops copies of this INVITE for the next ten seconds.
void rerecv_keep_invite(phone& ph, osip_message_t& invite);

/// Sends the ACK for a 2xx, and again for each copy of that answer in the next ten seconds.
bool rerecv_send_ack(phone& ph, osip_message_t& ack, const host_port& destination);

/// Whether we have answered with a 2xx, in the last ten seconds, the INVITE that this CANCEL
/// names. The stack has forgotten that INVITE, but its caller may not have heard of the answer yet.
bool rerecv_accepted_invite(const phone& ph, const osip_message_t& cancel);

/// Whether we have lately acknowledged a 2xx to the INVITE that this answers, from whichever fork.
bool rerecv_acknowledged_invite(const phone& ph, const osip_message_t& answer);

// The filters; true when the message must not reach the stack.
bool transport_resend_filter(phone& ph, osip_message_t& message);
bool transport_rerecv_filter(phone& ph, osip_message_t& message);

} // namespace pvx::dolcan
