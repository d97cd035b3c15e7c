#include "runtime/public_address.h"

#include "common/text.h"
#include "runtime/log.h"
#include "runtime/net.h"
#include "runtime/route_trace.h"
#include "runtime/sockaddr.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace pvx::ui {
namespace {

constexpr std::string_view echo_request = "ECHOGWADDRRQ";
constexpr std::string_view echo_reply = "ECHOGWADDRRP";
constexpr std::uint16_t echo_port = 54210;
constexpr int echo_attempts = 8;
constexpr auto echo_wait = 250ms;
constexpr auto echo_lifetime = 60s;
constexpr auto default_trace_timeout = 3000ms;
constexpr int max_ttl = 255;

std::optional<ipv4_endpoint> echo_server()
{
    const char* setting = std::getenv("ECHOSVR_ADDR");
    if (!setting)
        setting = std::getenv("GKADDR");
    if (!setting)
        return std::nullopt;

    auto server = sock_aton(setting);
    if (!server) {
        dlog("echo server address is not correct.");
        return std::nullopt;
    }
    if (!contains(setting, ":"))
        server->port = echo_port;
    dlog("Echo addr: %s\n", to_string(*server));
    return server;
}

std::optional<ipv4_endpoint> ask_echo_server(int sock, const ipv4_endpoint& server)
{
    if (send_to(sock, as_bytes(echo_request), server) < 0) {
        logsyserr();
        return std::nullopt;
    }
    std::array<std::uint8_t, 20> buffer{};
    const bool answered = wait_ready(sock, POLLIN, monotonic_now() + echo_wait);
    const auto reply = answered ? receive_from(sock, buffer) : std::nullopt;

    byte_reader in(reply.value_or(byte_span{}));
    const bool recognised = as_text(in.take(echo_reply.size())) == echo_reply;
    const ipv4_endpoint seen{{in.be32()}, in.be16()};
    return recognised && in.ok() ? std::optional(seen) : std::nullopt;
}

} // namespace

std::optional<ipv4_endpoint> echo_gateway_addr(echo_memory& memory)
{
    if (memory.address && monotonic_now() - memory.learnt <= echo_lifetime)
        return memory.address;

    const auto server = echo_server();
    socket_address local = ipv4_endpoint{};
    const unique_fd sock = server ? udp_bind(local) : unique_fd();
    for (int attempt = 0; sock && attempt < echo_attempts; ++attempt) {
        if (const auto seen = ask_echo_server(sock.get(), *server)) {
            memory = {seen, monotonic_now()};
            return seen;
        }
    }
    return std::nullopt;
}

std::optional<ipv4_endpoint> trace_gateway_addr(const socket_address& destination)
{
    const auto target = destination.ipv4();
    if (!target) {
        logfail();
        return std::nullopt;
    }
    const int hop = 1 + std::clamp(to_int(text_of(std::getenv("GATE_METRIC"))), 0, max_ttl);
    const char* timeout = std::getenv("GATE_TIMEOUT");

    const auto [code, address] = get_gate_addr(
        target->address, hop, timeout ? milliseconds(to_int(timeout)) : default_trace_timeout);
    if (code != trace_code::found) {
        dlog("failed: %d", code);
        return std::nullopt;
    }
    dlog("%s", to_string(address));
    return ipv4_endpoint{address};
}

std::optional<ipv4_endpoint> detect_gateway_addr(echo_memory& memory,
                                                 const socket_address& destination)
{
    const auto echoed = echo_gateway_addr(memory);
    return echoed ? echoed : trace_gateway_addr(destination);
}

} // namespace pvx::ui
