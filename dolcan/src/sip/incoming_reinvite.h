// INVITEs inside a call, by which the peer holds it, resumes it, moves its voice or turns to fax,
// and the ACK that completes an INVITE we accepted.
#pragma once

#include "sipstack/body_parts.h"
#include "sipstack/handles.h"

namespace pvx::dolcan {

struct call;
struct phone;

/// Always answers the request. The call may be gone afterwards.
void reinvite_process(phone& ph, call& c, osip_transaction_t& transaction, osip_message_t& invite,
                      const message_body& offer);

/// Starts the voice that waited for the ACK of our 200. True when the ACK is used up.
bool transport_process_ack(phone& ph, osip_message_t& ack);

} // namespace pvx::dolcan
