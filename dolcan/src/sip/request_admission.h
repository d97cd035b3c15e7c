// What the phone serves of SIP: its methods, the one extension that it has, the bodies that it
// reads and the event packages that it takes. A request for anything else is refused on its
// transaction before a handler sees it (RFC 3261 8.2.1, 8.2.2.3 and 8.2.3, RFC 6665).
#pragma once

#include "sipstack/body_parts.h"
#include "sipstack/handles.h"

namespace pvx::dolcan {

struct phone;

/// The methods that have a handler, as an Allow header lists them.
constexpr std::string_view served_methods =
    "INVITE, ACK, BYE, CANCEL, OPTIONS, NOTIFY, REFER, MESSAGE, INFO";

/// The extensions that the phone has, as a Supported header lists them.
constexpr std::string_view supported_extensions = "replaces";

/// The bodies that the phone reads in an INVITE, as an Accept header lists them: a description,
/// alone or among parts.
constexpr std::string_view accepted_bodies =
    "application/sdp, multipart/mixed, multipart/alternative, multipart/signed";

/// What a MESSAGE holds that the phone shows.
constexpr std::string_view text_content_type = "text/plain";

/// The bodies that the phone shows of a MESSAGE in parts: its text, alone or among parts.
constexpr std::string_view accepted_texts =
    "text/plain, multipart/mixed, multipart/alternative, multipart/signed";

/// The one content coding that it reads: none at all.
constexpr std::string_view accepted_encodings = "identity";

/// The packages whose NOTIFY requests the phone takes. It is the notifier of none.
constexpr std::string_view taken_event_packages = "refer, message-summary";

/// False when the request has been refused: with 501 for a method that the phone does not know,
/// 405 for one that it only sends, 420 when it requires an extension that the phone lacks, 415
/// for an INVITE whose body it cannot read or a MESSAGE with a part that must be shown and is no
/// text, and 400 for an INVITE whose body in parts has lost its boundaries or its closing
/// delimiter. The body is the request's, split once for the handler too.
bool request_admitted(phone& ph, osip_transaction_t& transaction, const osip_message_t& request,
                      const message_body& body);

/// Whether the request's To tag names a dialog that the phone does not have, or no longer has.
/// Such a request is answered 481 (RFC 3261 12.2.2).
bool names_gone_dialog(const phone& ph, osip_message_t& request);

/// Answers a SUBSCRIBE, or a NOTIFY of a package that the phone does not take: 489, or 481 inside a
/// dialog that it does not have. Only the NOTIFY learns the packages that the phone takes.
void refuse_event_package(phone& ph, osip_transaction_t& transaction, osip_message_t& request);

} // namespace pvx::dolcan
