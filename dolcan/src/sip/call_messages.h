// What the handlers of calls share: how far a call has come, and answers to the peer's requests.
#pragma once

#include "model/phone.h"

namespace pvx::dolcan {

/// Whether the call has been answered, by either side.
bool call_is_established(const call& c);

/// Whether the call came in and its INVITE still waits for our final answer.
bool call_awaits_our_answer(const call& c);

/// Whether the user holds the call and the line waits on hold, so that only the user can take it
/// back.
bool call_keeps_hold(const call& c);

/// Makes the description of the call the message's body; false when there is none that can be
/// written.
bool set_sdp_body(osip_message_t& message, call& c, const sdp_ptr& sdp);

/// An answer to the transaction's request. Its To gets the tag, or a new one, unless it has its
/// own.
message_ptr reply_create(phone& ph, osip_transaction_t& transaction, int status,
                         std::string_view tag = {});

/// The same within a call's dialog: with its tag and its Contact, and a 2xx with the extensions
/// that the phone has.
message_ptr reply_create(call& c, osip_transaction_t& transaction, int status);

/// Sends an answer, unless it could not be built.
bool reply_send(phone& ph, osip_transaction_t& transaction, message_ptr answer);

/// Answers with nothing but the status.
bool reply(phone& ph, osip_transaction_t& transaction, int status);

/// The user part of the Request-URI; empty when there is none.
std::string_view request_user(const osip_message_t& request);

} // namespace pvx::dolcan
