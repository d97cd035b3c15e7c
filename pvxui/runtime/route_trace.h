// Finding the outer address of a router on the way to a destination. A probe with a short
// time-to-live finds the router behind it; a ping to that one, with the route recorded, shows the
// address from which our packets left. Needs raw sockets, and blocks for up to the time given.
#pragma once

#include "common/socket.h"

namespace pvx::ui {

enum class trace_code {
    found = 0,
    no_udp_socket = 1,
    bind_failed = 2,
    ttl_not_set = 3,
    probe_not_sent = 4,
    no_icmp_socket = 5,
    options_not_set = 6,
    ping_not_sent = 7,
    receive_failed = 8,
    no_answer = 20,
};

struct trace_result {
    trace_code code;
    ipv4_address address{};
};

/// The outer address of the router at that hop; the first router is hop 1. Routers behind it that
/// stay silent are passed over, each after the whole time-out.
trace_result get_gate_addr(ipv4_address destination, int hop, duration timeout);

/// The host that follows the router at that hop.
trace_result get_outside_addr(ipv4_address destination, int hop, duration budget);

/// One of the addresses that a ping to the router records; our own has the index 0.
trace_result get_gate_addr_ex(ipv4_address router, int index, duration budget);

} // namespace pvx::ui
