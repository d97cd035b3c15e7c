// The inside of the relay client: the SOCKS5 handshake, and how both halves report a failure.
#pragma once

#include "common/format.h"
#include "net/relay.h"

namespace pvx::dolcan {

enum class socks_command : std::uint8_t { connect = 1, bind, udp_associate };

constexpr std::uint8_t socks_ipv4 = 1; // the address type

/// Connects to the server, logs in and gives the command; the address of the server's reply.
std::optional<ipv4_endpoint> relay_do_cmd(relay& client, int connection, socks_command command,
                                          const ipv4_endpoint& address);

/// Notes the error without a word in the log. Always false.
bool relay_set_error(relay& client, int error);

/// Notes and logs an error of ours, and the one in errno. Always false.
bool relay_failed(relay& client, int error, source_place place = source_place::here());
bool relay_sys_error(relay& client, source_place place = source_place::here());

} // namespace pvx::dolcan
