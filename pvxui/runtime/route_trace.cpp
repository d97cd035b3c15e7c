#include "runtime/route_trace.h"

#include "runtime/strings.h"

#include <array>
#include <cstring>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <unistd.h>

namespace pvx::ui {
namespace {

constexpr int last_hop = 8;
constexpr int probes_per_series = 3;
constexpr std::uint16_t first_probe_port = 20000;
constexpr std::size_t ping_size = 56;
constexpr std::size_t fixed_ip_header_size = 20;
constexpr std::uint8_t record_route_size = 39;

struct ip_packet {
    std::uint8_t protocol;
    ipv4_address source;
    byte_view options;
    byte_view payload;
};

std::optional<ip_packet> parse_ip_packet(byte_view data)
{
    byte_reader in(data);
    const std::size_t header_size = (in.u8() & 0x0F) * 4;
    in.skip(8);
    ip_packet packet{in.u8()};
    in.skip(2);
    packet.source = {in.be32()};
    in.skip(4);
    if (header_size < fixed_ip_header_size)
        return std::nullopt;
    packet.options = in.take(header_size - fixed_ip_header_size);
    packet.payload = in.rest();
    return in.ok() ? std::optional(packet) : std::nullopt;
}

std::uint16_t own_id()
{
    return static_cast<std::uint16_t>(::getpid());
}

/// Sends up to three probes, each with an even share of what is left of the budget, until `answer`
/// finds an address in an ICMP packet.
template <class Send, class Answer>
trace_result run_series(int icmp, duration budget, trace_code send_failure, Send send,
                        Answer answer)
{
    const instant end = monotonic_now() + budget;
    for (int probe = 0; probe < probes_per_series; ++probe) {
        if (!send(probe))
            return {send_failure};
        const instant now = monotonic_now();
        const instant deadline = now + (end - now) / (probes_per_series - probe);

        while (monotonic_now() < deadline) {
            std::array<std::uint8_t, 576> buffer;
            const auto data =
                wait_ready(icmp, POLLIN, deadline) ? receive_from(icmp, buffer) : std::nullopt;
            if (!data && errno == ETIMEDOUT)
                break;
            if (!data && errno != EAGAIN)
                return {trace_code::receive_failed};
            const auto packet = data ? parse_ip_packet(*data) : std::nullopt;
            if (const auto address = packet ? answer(*packet, probe) : std::nullopt)
                return {trace_code::found, *address};
        }
    }
    return {trace_code::no_answer};
}

/// Whether the ICMP message tells of the end of a UDP datagram between those ports.
bool reports_on_probe(byte_view message, std::uint16_t source_port, std::uint16_t destination_port)
{
    byte_reader in(message);
    const std::uint8_t type = in.u8();
    const std::uint8_t code = in.u8();
    in.skip(6);
    const bool ended = (type == ICMP_TIME_EXCEEDED && code == ICMP_EXC_TTL) ||
                       (type == ICMP_DEST_UNREACH && code == ICMP_PORT_UNREACH);
    const auto quoted = parse_ip_packet(in.rest());
    if (!ended || !quoted || quoted->protocol != IPPROTO_UDP)
        return false;
    byte_reader udp(quoted->payload);
    return udp.be16() == source_port && udp.be16() == destination_port;
}

bytes make_ping(std::uint16_t sequence)
{
    byte_writer out;
    out.u8(ICMP_ECHO).u8(0).be16(0).be16(own_id()).be16(sequence).fill(ping_size - out.size());
    bytes ping = out.take();
    const std::uint16_t checksum = in_chksum(ping);
    std::memcpy(&ping[2], &checksum, sizeof checksum);
    return ping;
}

bool is_reply_to_our_ping(byte_view message)
{
    byte_reader in(message);
    const std::uint8_t type = in.u8();
    in.skip(3);
    return type == ICMP_ECHOREPLY && in.be16() == own_id() && in.ok();
}

std::optional<ipv4_address> recorded_address(byte_view options, int index)
{
    while (!options.empty() && options[0] == IPOPT_NOP)
        options = options.subspan(1);

    byte_reader in(options);
    const std::uint8_t type = in.u8();
    in.skip(1);
    const int recorded = (in.u8() - IPOPT_MINOFF) / 4;
    if (type != IPOPT_RR || index < 0 || index >= recorded)
        return std::nullopt;
    in.skip(4 * index);
    const ipv4_address address{in.be32()};
    return in.ok() ? std::optional(address) : std::nullopt;
}

unique_fd open_icmp_socket()
{
    return unique_fd(::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP));
}

} // namespace

trace_result get_gate_addr(ipv4_address destination, int hop, duration timeout)
{
    for (int probed = hop; probed <= last_hop; ++probed) {
        const trace_result behind = get_outside_addr(destination, probed, timeout);
        if (behind.code == trace_code::found)
            return get_gate_addr_ex(behind.address, hop, timeout);
        if (behind.code != trace_code::no_answer)
            return behind;
    }
    return {trace_code::no_answer};
}

trace_result get_outside_addr(ipv4_address destination, int hop, duration budget)
{
    const std::uint16_t source_port = own_id() | 0x8000;
    const unique_fd udp = open_socket(AF_INET, SOCK_DGRAM);
    if (!udp)
        return {trace_code::no_udp_socket};
    if (!bind_socket(udp.get(), ipv4_endpoint{ipv4_any, source_port}))
        return {trace_code::bind_failed};
    if (!set_socket_option(udp.get(), IPPROTO_IP, IP_TTL, hop + 1))
        return {trace_code::ttl_not_set};
    const unique_fd icmp = open_icmp_socket();
    if (!icmp)
        return {trace_code::no_icmp_socket};

    const auto port_of = [](int probe) {
        return static_cast<std::uint16_t>(first_probe_port + probe);
    };
    const auto send = [&](int probe) {
        return send_to(udp.get(), byte_writer().le32(probe).view(),
                       ipv4_endpoint{destination, port_of(probe)}) >= 0;
    };
    const auto answer = [&](const ip_packet& packet, int probe) {
        const bool ours = reports_on_probe(packet.payload, source_port, port_of(probe));
        return ours ? std::optional(packet.source) : std::nullopt;
    };
    return run_series(icmp.get(), budget, trace_code::probe_not_sent, send, answer);
}

trace_result get_gate_addr_ex(ipv4_address router, int index, duration budget)
{
    const unique_fd icmp = open_icmp_socket();
    if (!icmp)
        return {trace_code::no_icmp_socket};
    const std::array<std::uint8_t, 1 + record_route_size> options{IPOPT_NOP, IPOPT_RR,
                                                                  record_route_size, IPOPT_MINOFF};
    if (::setsockopt(icmp.get(), IPPROTO_IP, IP_OPTIONS, options.data(), options.size()) != 0)
        return {trace_code::options_not_set};

    const auto send = [&](int probe) {
        return send_to(icmp.get(), make_ping(static_cast<std::uint16_t>(probe)),
                       ipv4_endpoint{router}) >= 0;
    };
    const auto answer = [&](const ip_packet& packet, int /*probe*/) {
        return is_reply_to_our_ping(packet.payload) ? recorded_address(packet.options, index)
                                                    : std::nullopt;
    };
    return run_series(icmp.get(), budget, trace_code::ping_not_sent, send, answer);
}

} // namespace pvx::ui
