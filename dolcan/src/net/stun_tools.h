// What surrounds STUN's messages: a server's name, our own interfaces, and the short-lived
// credentials of RFC 3489 section 8.2.
#pragma once

#include "net/resolver.h"
#include "net/stun.h"

namespace pvx::dolcan {

/// Resolves "host[:port]", blocking. A port that is no number means the default; one outside 1024
/// to 65534 fails.
std::optional<ipv4_endpoint> stunParseHostName(resolver& dns, std::string_view name,
                                               std::uint16_t default_port);
std::optional<ipv4_endpoint> stunParseServerName(resolver& dns, std::string_view name);

/// The addresses of this machine, without the loopback network's.
std::vector<ipv4_address> stunFindLocalInterfaces();

struct stun_credentials {
    std::string username;
    std::string password;
};

/// The client's address, a random number and the time, signed with the key.
std::string stunCreateUserName(ipv4_address source, std::string_view key);
std::string stunCreatePassword(std::string_view username, std::string_view key);
stun_credentials stunGetUserNameAndPassword(ipv4_address source, std::string_view username_key,
                                            std::string_view password_key);

} // namespace pvx::dolcan
