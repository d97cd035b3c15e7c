// Questions about socket addresses, and their text form. Only IPv4 addresses count as valid.
//
// A socket_address is a value that knows its size, so copying one is plain assignment.
#pragma once

#include "common/socket.h"

namespace pvx::ui {

/// The address in a record of the kernel or the C library, when it is an IPv4 one.
std::optional<ipv4_address> ipv4_of(const sockaddr& address);

/// The room that an address of this one's family needs.
socklen_t socklen(const socket_address& address);

bool is_valid_addr(const socket_address& address);

/// False for an address that is not valid.
bool is_multicast_addr(const socket_address& address);

/// In 127.0.0.0/8, 10.0.0.0/8 or 192.168.0.0/16.
bool is_lan_addr(ipv4_address address);

std::optional<std::uint16_t> getsockport(const socket_address& address);
bool setsockport(socket_address& address, std::uint16_t port);

/// Zero for equal addresses.
int sockcmp(const socket_address& a, const socket_address& b);

/// Copies a valid address into a buffer of the kernel's kind and gives the size that it took.
std::optional<socklen_t> sockncpy(byte_span destination, const socket_address& source);

/// Assigns an address only when it is valid.
bool sockcpy(socket_address& destination, const socket_address& source);

/// "a.b.c.d", followed by ":port" unless the port is 0.
std::optional<std::string> sock_ntop_host(const socket_address& address);

/// Reads "a.b.c.d" or "a.b.c.d:port" in decimal; the port is 0 when there is none.
std::optional<ipv4_endpoint> sock_aton(std::string_view text);

} // namespace pvx::ui
