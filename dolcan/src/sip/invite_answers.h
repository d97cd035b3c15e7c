// The answers to our INVITEs: they set up the call's dialog, bring the peer's description, ask for
// credentials or point elsewhere, and become events of the line or of a transfer session.
#pragma once

#include "sipstack/handles.h"

namespace pvx::dolcan {

struct phone;

void ict_status_1xx_received(phone& ph, osip_transaction_t& transaction, osip_message_t& answer);
void ict_status_2xx_received(phone& ph, osip_transaction_t& transaction, osip_message_t& answer);
void ict_status_3xx_received(phone& ph, osip_transaction_t& transaction, osip_message_t& answer);
void ict_status_4xx_received(phone& ph, osip_transaction_t& transaction, osip_message_t& answer);
void ict_status_err_received(phone& ph, osip_transaction_t& transaction, osip_message_t& answer);

/// A 2xx that came after its INVITE transaction had ended with an earlier one: another phone that
/// a proxy has forked our INVITE to has answered as well.
void ict_status_2xx_received_late(phone& ph, osip_message_t& answer);

/// For the end of every INVITE transaction, while the calls still refer to it: a re-INVITE or the
/// INVITE to a transfer target that got no final answer has failed.
void ict_ended(phone& ph, osip_transaction_t& transaction);

} // namespace pvx::dolcan
