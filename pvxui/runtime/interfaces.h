// The host's network interfaces and routes. Nothing here needs root.
#pragma once

#include "common/socket.h"

#include <vector>

namespace pvx::ui {

struct ifi_info {
    std::string name;
    unsigned flags = 0;    // IFF_UP and its kin
    ipv4_endpoint address; // with the port of the socket that asked
    std::optional<ipv4_address> broadcast;
    std::optional<ipv4_address> destination; // the far end of a point-to-point link
    std::optional<ipv4_address> netmask;
};

/// What get_ifi_info includes besides the plain interfaces that are up and their addresses.
struct ifi_wishes {
    bool aliases = false;
    bool loopback = false;
    bool broadcast = false;
    bool destination = false;
    bool netmask = false;
};

/// The interfaces on which the socket can be reached.
std::vector<ifi_info> get_ifi_info(int sock, const ifi_wishes& wishes = {});

void print_ifi_info(const ifi_info& interface);

/// How well the interface suits the destination, from 0 to 5; -1 for another address family.
int ifi_dest_match(const ifi_info& interface, const socket_address& destination);

/// The name of the interface that routes to the destination.
std::optional<std::string> findsaddr(ipv4_address destination);

/// That interface, with its address and the socket's port.
std::optional<ifi_info> ifi_select(int sock, const socket_address& destination);

/// The address of the named interface. A failure is logged as a system error.
std::optional<ipv4_address> ifaddr(std::string_view name);

/// The same, but an unknown name is logged as such.
std::optional<ipv4_address> getifaddr(std::string_view name);

/// The socket's own address. For the wildcard address it is that of the interface named by
/// USE_INTERFACE in the environment, or else of the one that routes to `towards`.
std::optional<ipv4_endpoint> getsockifaddr(int sock, ipv4_address towards);

/// Sends to the broadcast address of every interface; false when there is none or a send fails.
bool broadcast(int sock, byte_view data, int flags, std::uint16_t port);

} // namespace pvx::ui
