// Connected, bound and listening sockets. Every failure is logged here.
//
// Each maker works on the socket that it is handed last, or else opens a non-blocking one. It gives
// the socket back, or closes it when a step fails.
#pragma once

#include "common/socket.h"

namespace pvx::ui {

unique_fd tcp_connect(const socket_address& address, unique_fd sock = {});
unique_fd tcp_bind(const socket_address& address, unique_fd sock = {});
unique_fd tcp_listen(const socket_address& address, unique_fd sock = {});

unique_fd udp_connect(const socket_address& address, unique_fd sock = {});

/// Joins the group of a multicast address. Port 0 is replaced by the random port that was bound.
unique_fd udp_bind(socket_address& address, unique_fd sock = {});

// The paths are those of the board. The listeners remove what was at the path before.
unique_fd unix_listen(std::string_view path, unique_fd sock = {});
unique_fd unix_connect(std::string_view path, unique_fd sock = {});
unique_fd unix_datagram_listen(std::string_view path, unique_fd sock = {});

/// The events that the descriptor reports: 0 after the time-out, -1 after a failure.
int wait_socket(int fd, short events, duration timeout);

/// The socket's pending error.
std::optional<int> getsockerr(int sock);

std::optional<std::string> get_hostname();

/// The first IPv4 address of a name, or of this host when the name is empty. May block.
std::optional<ipv4_address> gethostaddr(std::string_view name = {});

} // namespace pvx::ui
