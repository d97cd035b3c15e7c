// INVITEs that reach the phone. A new call is forwarded, refused, or given to a line, where it
// rings, waits or replaces another.
#pragma once

#include "sipstack/body_parts.h"
#include "sipstack/handles.h"

namespace pvx::dolcan {

struct alias;
struct call;
struct line;
struct phone;

void ist_invite_received(phone& ph, osip_transaction_t& transaction, osip_message_t& invite,
                         const message_body& offer);

/// The call that came in becomes the line's current one, and the line rings for it. A line that
/// will not ring ends the call.
void phone_ring(line& ln, std::unique_ptr<call> c, const osip_message_t& invite);

/// Answers the transaction's INVITE with 302 to the account's forward number.
bool forward_process(phone& ph, osip_transaction_t& transaction, alias& account);

} // namespace pvx::dolcan
