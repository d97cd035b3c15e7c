// The final answers to our requests other than INVITE, each passed to whoever asked: an account's
// registration or subscription, a transfer, or the end of a call.
#pragma once

#include "sipstack/handles.h"

namespace pvx::dolcan {

struct phone;

void nict_status_2xx_received(phone& ph, osip_transaction_t& transaction, osip_message_t& answer);
void nict_status_4xx_received(phone& ph, osip_transaction_t& transaction, osip_message_t& answer);
void nict_status_err_received(phone& ph, osip_transaction_t& transaction, osip_message_t& answer);

/// For the end of each such transaction, while its account still refers to it.
void nict_ended(phone& ph, osip_transaction_t& transaction);

} // namespace pvx::dolcan
