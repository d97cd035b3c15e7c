// The requests that a number sends outside any dialog. They share the number's Call-ID and its CSeq
// counter. A builder gives null after logging why.
#pragma once

#include "common/socket.h"
#include "sipstack/handles.h"

namespace pvx::dolcan {

struct alias;
struct contact;

/// The host that a REGISTER names: the registrar's domain, or that of the address to which a
/// registrar has redirected us; nothing when that address does not parse.
std::optional<std::string> register_host(const alias& account, std::string_view target);

/// `target` is that address, or empty. `written`, when given, stands for the host in the From and
/// To addresses.
message_ptr build_register_msg(alias& account, std::string_view target, contact& number,
                               std::optional<ipv4_address> written = std::nullopt);

message_ptr build_options_msg(alias& account, contact& number);
message_ptr build_subscribe_msg(alias& account, std::string_view event);

/// Without a number these two are sent from the account's first.
message_ptr build_message_msg(alias& account, contact* number, std::string_view destination,
                              std::string_view text);
message_ptr build_notify_msg2(alias& account, contact* number, std::string_view destination,
                              std::string_view event, std::string_view content_type,
                              std::string_view body);

} // namespace pvx::dolcan
