// The requests of a call. A builder gives null after logging why; the caller adds a body where one
// is needed (set_body) and sends the request (phone_send_request).
#pragma once

#include "sipstack/handles.h"

namespace pvx::dolcan {

struct alias;
struct call;
struct line;
struct phone;

enum class caller_identity { shown, withheld };

/// The INVITE of a new call from the line's account. A "replaces" in the header part of the URI
/// becomes a header. Uses up gs_dial_digits.
message_ptr build_invite_msg(phone& ph, line& ln, const osip_to_t& to,
                             caller_identity identity = caller_identity::shown);

message_ptr build_reinvite_msg(phone& ph, call& c, alias& account);

/// A challenged INVITE or re-INVITE of the call as it was, body included, with the next CSeq, a new
/// branch and credentials. The call keeps the credentials for its ACK. Null when no challenge of
/// the answer can be answered.
message_ptr build_invite_msg_with_auth(call& c, const osip_message_t& request,
                                       const osip_message_t& challenge);

/// Acknowledges the answer that has just come for the call's `reinv_trans`, else its `inv_trans`;
/// so call this before the transaction is cleared from the call.
message_ptr build_ack_msg(phone& ph, call& c);

/// Of the INVITE that the transaction has sent.
message_ptr build_cancel_msg(phone& ph, const osip_transaction_t& invite_transaction);
message_ptr build_bye_msg(phone& ph, call& c);

/// Sends a challenged BYE again, with credentials; not when no challenge can be answered.
bool build_bye_msg_with_auth(const osip_message_t& bye, const osip_message_t& challenge,
                             alias& account);

/// `replaces` is the plain value, "call-id;to-tag=..;from-tag=..", or empty; it goes into the
/// header part of the Refer-To URI. With a `server` the request goes there instead of to the peer.
message_ptr build_refer_msg(phone& ph, call& c, const osip_to_t& refer_to,
                            std::string_view replaces = {}, std::string_view server = {});

/// The body, unless it is empty, is a fragment of a SIP message; its line ends in CR LF.
message_ptr build_notify_msg(phone& ph, call& c, std::string_view event,
                             std::string_view subscription_state, std::string_view body = {});

/// An INFO in the line's current call.
message_ptr build_info_msg(line& ln, std::string_view content_type = "application/dtmf-relay");

} // namespace pvx::dolcan
