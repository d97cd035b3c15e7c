/*
 * Polls a condition until a deadline, and finds bound ports in the kernel's IPv4 socket tables.
 */
#include "tests/system/support/wait.h"

#include "common/format.h"

#include <fstream>

namespace pvx::test {
namespace {

bool has_socket(const char* table, std::uint16_t port, std::string_view state)
{
    // Column 1 is the local address with its port in hexadecimal, so 5060 is sought as ":13C4";
    // column 3 is the state.
    std::ifstream file(table);
    for (std::string line; std::getline(file, line);) {
        const auto column = words(line);
        if (column.size() > 3 && column[1].ends_with(format(":%04X", port)) &&
            column[3].starts_with(state))
            return true;
    }
    return false;
}

} // namespace

bool wait_until(const std::function<bool()>& condition, duration limit)
{
    const instant deadline = monotonic_now() + limit;
    // The condition is asked before the clock, so it gets one try even with a limit of 0.
    while (!condition()) {
        if (monotonic_now() > deadline)
            return false;
        sleep_for(5ms);
    }
    return true;
}

bool udp_port_is_bound(std::uint16_t port)
{
    return has_socket("/proc/net/udp", port, "");
}

bool tcp_port_listens(std::uint16_t port)
{
    return has_socket("/proc/net/tcp", port, "0A");
}

} // namespace pvx::test
