#include "gateway/connection.h"

#include "common/console.h"
#include "kernel/log.h"

#include <algorithm>
#include <limits>

namespace pvx::dolcan {
namespace {

/// Four decimal numbers, which is stricter than inet_aton and reads "010" as ten.
std::optional<socket_address> parse_tcp_address(std::string_view text)
{
    const auto [host, port] = split_host_port(text, default_mg_port);
    const auto groups = split(host, '.');
    if (groups.size() != 4)
        return std::nullopt;

    ipv4_address address;
    for (const std::string_view group : groups) {
        if (group.empty() || !std::ranges::all_of(group, is_digit) || to_int(group) > 0xFF)
            return std::nullopt;
        address.value = address.value << 8 | to_int(group);
    }
    return ipv4_endpoint{address, port};
}

} // namespace

std::optional<socket_address> mgcli_parse_address(std::string_view text)
{
    const auto [scheme, rest, has_scheme] = split_once(text, ':');
    if (has_scheme && scheme == "unix")
        return socket_address::for_path(rest);
    if (has_scheme && scheme == "tcp")
        return parse_tcp_address(rest);
    return contains(text, "/") ? socket_address::for_path(text) : parse_tcp_address(text);
}

unique_fd mgcli_connect(std::string_view address)
{
    const auto gateway = mgcli_parse_address(address);
    if (!gateway)
        return {};
    unique_fd connection = open_socket(gateway->family(), SOCK_STREAM);
    if (!connection || !connect_socket(connection.get(), *gateway, mg_reply_timeout)) {
        log_alert("Error:%m");
        return {};
    }
    return connection;
}

bool mgcli_send_packet(int connection, byte_view payload, instant deadline)
{
    if (payload.size() > std::numeric_limits<std::uint16_t>::max()) {
        errno = EMSGSIZE;
        return false;
    }
    byte_writer frame;
    frame.le16(static_cast<std::uint16_t>(payload.size())).append(payload);
    return send_all(connection, frame.view(), deadline);
}

std::optional<bytes> mgcli_recv_packet(int connection, instant deadline)
{
    std::array<std::uint8_t, 2> length{};
    if (!receive_all(connection, length, deadline))
        return std::nullopt;
    bytes payload(byte_reader(length).le16());
    if (!receive_all(connection, payload, deadline))
        return std::nullopt;
    return payload;
}

std::optional<bytes> mgcli_request(unique_fd& connection, mg_request type, byte_view body)
{
    if (!connection)
        return std::nullopt;

    const auto code = static_cast<std::uint8_t>(type);
    const instant deadline = monotonic_now() + mg_reply_timeout;
    std::optional<bytes> reply;
    if (mgcli_send_packet(connection.get(), byte_writer().u8(code).append(body).view(), deadline))
        reply = mgcli_recv_packet(connection.get(), deadline);
    if (!reply) {
        log_alert("Error:%m");
        connection.reset();
        return std::nullopt;
    }

    byte_reader in(*reply);
    if (in.u8() != code + 1) {
        print_error("%s\n", in.padded_text(in.rest().size()));
        return std::nullopt;
    }
    return to_bytes(in.rest());
}

} // namespace pvx::dolcan
