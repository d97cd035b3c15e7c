#include "net/relay.h"

#include "common/console.h"
#include "common/random.h"
#include "net/relay_handshake.h"

namespace pvx::dolcan {
namespace {

constexpr int max_unanswered_keepalives = 6;
constexpr int random_port_attempts = 10;

// A datagram's header and a keepalive have the same size, and their first byte tells them apart.
constexpr std::size_t header_size = 10;
constexpr std::uint8_t keepalive_mark = 0xC5;
constexpr std::uint8_t keepalive_request = 0;
constexpr std::uint8_t keepalive_answer = 1;

constexpr std::array<std::uint8_t, header_size> keepalive(std::uint8_t kind)
{
    return {keepalive_mark, kind, 0, socks_ipv4};
}

void apply_key(const relay& client, byte_span payload)
{
    for (std::uint8_t& byte : payload)
        byte ^= client.key;
}

bool is_open(relay& client, relay_mode mode, source_place place = source_place::here())
{
    return (client.mode == mode && client.established && !client.listening) ||
           relay_failed(client, ENOTTY, place);
}

/// Sends on the data socket, which in TCP mode is connected.
bool send_data(relay& client, byte_view data, source_place place = source_place::here())
{
    const socket_address destination =
        client.mode == relay_mode::udp ? client.udp_relay_address : socket_address();
    return send_to(client.data_socket.get(), data, destination) >= 0 ||
           relay_sys_error(client, place);
}

std::uint16_t random_port()
{
    constexpr std::uint32_t lowest = 1024;
    return static_cast<std::uint16_t>(lowest + random_u32() % (0x10000 - lowest));
}

/// The port that the data socket got.
std::optional<std::uint16_t> bind_data_socket(const relay& client, std::uint16_t wanted)
{
    for (int attempts = wanted != 0 ? 1 : random_port_attempts; attempts > 0; --attempts) {
        const std::uint16_t port = wanted != 0 ? wanted : random_port();
        if (bind_socket(client.data_socket.get(), ipv4_endpoint{ipv4_any, port}))
            return port;
    }
    return std::nullopt;
}

void relay_cmd_done(relay& client, const ipv4_endpoint& granted, std::uint16_t local_port = 0)
{
    if (client.mode == relay_mode::tcp) {
        client.bound_address = granted;
        print_error("tcp bind succeed: %s\n", to_string(granted));
        return;
    }
    client.udp_relay_address = granted;
    client.bound_address = {client.options.server.address, local_port};
    print_error("udp bind succeed: %s/%d\n", to_string(granted), local_port);
    relay_keepalive(client);
}

bool associate(relay& client, ipv4_endpoint address)
{
    const auto port = bind_data_socket(client, address.port);
    if (port)
        client.control_socket = open_socket(AF_INET, SOCK_STREAM);
    if (!port || !client.control_socket)
        return relay_sys_error(client);

    const auto granted = relay_do_cmd(client, client.control_socket.get(),
                                      socks_command::udp_associate, {address.address, *port});
    if (granted)
        relay_cmd_done(client, *granted, *port);
    return granted.has_value();
}

bool open_stream(relay& client, socks_command command, const ipv4_endpoint& address)
{
    const auto granted = relay_do_cmd(client, client.data_socket.get(), command, address);
    if (granted)
        relay_cmd_done(client, *granted);
    return granted.has_value();
}

void note_answer(relay& client)
{
    client.unanswered = 0;
    client.has_answered = true;
}

bool relay_keepalive_ack(relay& client)
{
    return send_data(client, keepalive(keepalive_answer));
}

/// Checks a datagram's header and serves a keepalive; 0 when there is a payload, else the error.
int take_header(relay& client, byte_view datagram)
{
    if (datagram.size() < header_size)
        return EDOM;
    byte_reader in(datagram);
    const std::uint8_t mark = in.u8();
    const std::uint8_t kind = in.u8();
    if (mark == keepalive_mark) {
        if (kind == keepalive_request && !relay_keepalive_ack(client))
            return client.last_error;
        if (kind == keepalive_answer)
            note_answer(client);
        return EAGAIN;
    }
    if (mark == 0 && kind != 0)
        return kind; // the server reports an error
    const std::uint8_t fragment = in.u8();
    return mark == 0 && fragment == 0 && in.u8() == socks_ipv4 ? 0 : EDOM;
}

} // namespace

std::unique_ptr<relay> relay_socket(relay_mode mode, relay_options options)
{
    unique_fd socket = open_socket(AF_INET, mode == relay_mode::udp ? SOCK_DGRAM : SOCK_STREAM);
    if (!socket)
        return nullptr;
    if (options.encrypt)
        print_error("the new encrypt method enabled\n");
    return std::make_unique<relay>(relay{mode, std::move(options), std::move(socket)});
}

void _relay_close(relay& client)
{
    client.data_socket.reset();
    client.control_socket.reset();
    client.established = false;
}

bool relay_bind(relay& client, ipv4_endpoint address)
{
    if (address.address != ipv4_any && address.address != client.options.server.address)
        return relay_failed(client, EINVAL);
    return client.mode == relay_mode::udp ? associate(client, address)
                                          : open_stream(client, socks_command::bind, address);
}

bool relay_connect(relay& client, const ipv4_endpoint& destination)
{
    if (client.mode != relay_mode::tcp)
        return relay_failed(client, EINVAL);
    return open_stream(client, socks_command::connect, destination);
}

bool relay_listen(relay& client)
{
    if (client.mode != relay_mode::tcp || !client.established)
        return relay_failed(client, EINVAL);
    client.listening = true;
    return true;
}

std::optional<ipv4_endpoint> relay_getsockname(relay& client)
{
    if (client.established)
        return client.bound_address;
    relay_failed(client, EINVAL);
    return std::nullopt;
}

bool relay_sendto(relay& client, byte_view payload, const ipv4_endpoint& destination)
{
    if (!is_open(client, relay_mode::udp))
        return false;
    byte_writer out;
    out.fill(3).u8(socks_ipv4).be32(destination.address.value).be16(destination.port);
    bytes datagram = out.append(payload).take();
    apply_key(client, byte_span(datagram).subspan(header_size));
    return send_data(client, datagram);
}

std::optional<received_datagram> relay_recvfrom(relay& client, byte_span buffer)
{
    if (!is_open(client, relay_mode::udp))
        return std::nullopt;
    socket_address sender;
    const auto datagram = receive_from(client.data_socket.get(), buffer, &sender);
    if (!datagram || sender.ipv4() != client.udp_relay_address) {
        relay_set_error(client, datagram ? EAGAIN : errno);
        return std::nullopt;
    }
    if (const int error = take_header(client, *datagram)) {
        relay_set_error(client, error);
        return std::nullopt;
    }

    byte_reader address(datagram->subspan(4));
    const byte_span payload = datagram->subspan(header_size);
    apply_key(client, payload);
    return received_datagram{payload, {{address.be32()}, address.be16()}};
}

std::optional<std::size_t> relay_send(relay& client, byte_view data)
{
    if (!is_open(client, relay_mode::tcp))
        return std::nullopt;
    bytes disguised = to_bytes(data);
    apply_key(client, disguised);
    const ssize_t sent = send_to(client.data_socket.get(), disguised);
    if (sent >= 0)
        return sent;
    relay_sys_error(client);
    return std::nullopt;
}

std::optional<byte_span> relay_recv(relay& client, byte_span buffer)
{
    if (client.mode == relay_mode::udp) {
        const auto datagram = relay_recvfrom(client, buffer);
        return datagram ? std::optional(datagram->payload) : std::nullopt;
    }
    if (!is_open(client, relay_mode::tcp))
        return std::nullopt;
    const auto received = receive_from(client.data_socket.get(), buffer);
    if (received)
        apply_key(client, *received);
    else
        relay_set_error(client, errno);
    return received;
}

bool relay_serve_control(relay& client)
{
    const int connection = client.control_socket.get();
    std::array<std::uint8_t, 1024> buffer;
    const auto received = receive_from(connection, buffer);
    if (!received && errno != EAGAIN)
        return relay_sys_error(client);
    if (received && received->empty())
        return relay_failed(client, EPIPE);

    bytes& input = client.control_input;
    if (received)
        input.insert(input.end(), received->begin(), received->end());
    for (; input.size() >= header_size; input.erase(input.begin(), input.begin() + header_size)) {
        if (input[0] != keepalive_mark)
            continue;
        if (input[1] == keepalive_answer) {
            note_answer(client);
        } else if (input[1] == keepalive_request) {
            input[1] = keepalive_answer;
            if (send_to(connection, byte_view(input).first(header_size)) < 0)
                return relay_failed(client, errno);
        }
    }
    return true;
}

bool relay_keepalive(relay& client)
{
    if (client.control_socket) {
        print_error("sock=%d(udp)\n", client.control_socket.get());
        if (!relay_serve_control(client))
            return false;
        if (send_to(client.control_socket.get(), keepalive(keepalive_request)) < 0)
            return relay_sys_error(client);
    }
    if (!send_data(client, keepalive(keepalive_request)))
        return false;
    // A standard server answers none (RFC 1928 has no keepalive), and that says nothing of it.
    if (client.has_answered && client.unanswered == max_unanswered_keepalives)
        return relay_failed(client, ETIMEDOUT);
    client.unanswered = std::min(client.unanswered + 1, max_unanswered_keepalives);
    return true;
}

} // namespace pvx::dolcan
