// What the SIP stack calls: to send a message, to hand over one that was received, and to tell that
// a transaction has ended.
#pragma once

#include "sipstack/handles.h"

namespace pvx::dolcan {

struct phone;

/// Registers every handler on the phone's stack.
void phone_set_callback(phone& ph);

/// Sends an answer that belongs to no transaction where the stack would: to the address of its top
/// Via.
bool send_stateless_response(phone& ph, osip_message_t& response);

/// Draws the consequences where a transaction ended without the answer that it waited for, and
/// releases it.
void kill_transaction(phone& ph, osip_transaction_t& transaction);

} // namespace pvx::dolcan
