// The address under which the phone is seen beyond its gateway. These functions block.
//
// Settings, from the environment:
//   ECHOSVR_ADDR, else GKADDR   the echo server, "a.b.c.d[:port]"; there is no default
//   GATE_METRIC                 the number of routers between the phone and the gateway
//   GATE_TIMEOUT                milliseconds for each step of the trace
#pragma once

#include "common/socket.h"

namespace pvx::ui {

/// The echo server's last answer, which is good for a minute.
struct echo_memory {
    std::optional<ipv4_endpoint> address;
    instant learnt;
};

/// Asks the echo server where our request came from.
std::optional<ipv4_endpoint> echo_gateway_addr(echo_memory& memory);

/// Traces the way to the destination. The port is 0.
std::optional<ipv4_endpoint> trace_gateway_addr(const socket_address& destination);

/// The echo server's answer, or else the trace's.
std::optional<ipv4_endpoint> detect_gateway_addr(echo_memory& memory,
                                                 const socket_address& destination);

} // namespace pvx::ui
