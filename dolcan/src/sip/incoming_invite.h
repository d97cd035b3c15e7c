// INVITEs that reach the phone. A new call is forwarded, refused, or given to a line, where it
// rings, waits or replaces another.
#pragma once

#include "sipstack/handles.h"

namespace pvx::dolcan {

struct alias;
struct phone;

void ist_invite_received(phone& ph, osip_transaction_t& transaction, osip_message_t& invite);

/// Answers the transaction's INVITE with 302 to the account's forward number.
bool forward_process(phone& ph, osip_transaction_t& transaction, alias& account);

} // namespace pvx::dolcan
