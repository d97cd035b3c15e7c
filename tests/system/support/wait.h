// Waiting for what other processes do: always for a condition, never for a duration.
#pragma once

#include "common/clock.h"

#include <functional>

namespace pvx::test {

/// Long enough for a sanitized program on a loaded machine; only a failing test waits it out.
constexpr duration patience = 20s;

/// Asks again and again; false when the time is up first.
[[nodiscard]] bool wait_until(const std::function<bool()>& condition, duration limit = patience);

/// Whether a socket in this network namespace is bound to the port.
bool udp_port_is_bound(std::uint16_t port);
bool tcp_port_listens(std::uint16_t port);

} // namespace pvx::test
