// The requests other than INVITE that reach the phone, once it has admitted them.
#pragma once

#include "sipstack/body_parts.h"
#include "sipstack/handles.h"

namespace pvx::dolcan {

struct phone;

void nist_cancel_received(phone& ph, osip_transaction_t& transaction, osip_message_t& request);

/// The BYE of a pending call raises lne_refresh. In HOLDING the call is then still in the list,
/// marked by its `end` time, so that the handler can report it; elsewhere it is already gone.
void nist_bye_received(phone& ph, osip_transaction_t& transaction, osip_message_t& request);

void nist_info_received(phone& ph, osip_transaction_t& transaction, osip_message_t& request,
                        const message_body& body);
void nist_options_received(phone& ph, osip_transaction_t& transaction, osip_message_t& request);
void nist_notify_received(phone& ph, osip_transaction_t& transaction, osip_message_t& request,
                          const message_body& body);

/// MESSAGE and REFER.
void nist_unknown_request_received(phone& ph, osip_transaction_t& transaction,
                                   osip_message_t& request, const message_body& body);

} // namespace pvx::dolcan
