/*
 * Plays a relay that a client reaches over TCP and then uses for its datagrams. serve() takes the
 * newest connection, answers its handshake one message at a time and then moves datagrams between
 * the inside and outside sockets. The fields offer, login and command hold the client's messages
 * and also tell how far the handshake has come.
 */
#include "tests/support/scripted_relay.h"

#include "tests/support/stream_reading.h"

namespace pvx::test {
namespace {

// Serves both as a method number and as the first byte of a keepalive datagram.
constexpr std::uint8_t kvt = 0xC5;

} // namespace

scripted_relay::scripted_relay()
{
    EXPECT_TRUE(bind_socket(listener_.get(), ipv4_endpoint{ipv4_loopback, 0}));
    EXPECT_EQ(::listen(listener_.get(), SOMAXCONN), 0);
}

ipv4_endpoint scripted_relay::address() const
{
    return local_address(listener_.get())->ipv4().value();
}

void scripted_relay::serve()
{
    while (unique_fd client = accept_socket(listener_.get())) {
        connection_ = std::move(client);
        ++connections;
        // A new connection starts its handshake afresh; without this its first message would be
        // taken for a later step.
        offer = login = command = {};
        stream.clear();
    }
    read_waiting(connection_.get(), stream);
    if (!silent && !stream.empty() && command.empty())
        shake_hands();
    forward();
}

void scripted_relay::send(byte_view data) const
{
    EXPECT_GT(send_to(connection_.get(), data), 0);
}

// The client waits for each answer, so what has arrived is one whole message.
void scripted_relay::shake_hands()
{
    const bytes message = to_bytes(as_bytes(std::exchange(stream, {})));
    if (offer.empty()) {
        offer = message;
        send(bytes{5, method});
    } else if (method != 0 && login.empty()) {
        login = message;
        send(bytes{1, login_status});
    } else {
        command = message;
        // The port tells the client where to send its datagrams, which is the inside socket.
        send(byte_writer()
                 .append(bytes{5, reply_code, 0, 1})
                 .be32(0)
                 .be16(inside.address().port)
                 .view());
    }
}

void scripted_relay::forward()
{
    while (auto datagram = inside.receive()) {
        // Recorded before the keepalive's second byte is changed, so the test sees what the client
        // sent.
        datagrams.push_back(*datagram);
        if (datagram->at(0) != kvt) {
            // Four bytes, an address and a port make a header of 10 bytes; only the payload behind
            // it is disguised.
            byte_reader in(byte_view(*datagram).subspan(4));
            const ipv4_endpoint destination{{in.be32()}, in.be16()};
            outside.send(disguised(in.rest()), destination);
        } else if (answers_keepalives && datagram->at(1) == 0) {
            datagram->at(1) = 1;
            inside.reply(*datagram);
        }
    }
    while (const auto datagram = outside.receive()) {
        byte_writer out;
        out.be32(1).be32(outside.last_sender.address.value).be16(outside.last_sender.port);
        inside.reply(out.append(disguised(*datagram)).view());
    }
}

bytes scripted_relay::disguised(byte_view payload) const
{
    constexpr std::size_t digest_size = 16; // the nonce ends just before it
    // The key is the 17th byte from the end: index 23 in a login of 40 bytes. A login that is too
    // short makes at() throw. XOR undoes itself, so one function serves both directions, and key 0
    // changes nothing.
    const std::uint8_t key = method == kvt ? login.at(login.size() - digest_size - 1) : 0;
    bytes result = to_bytes(payload);
    for (std::uint8_t& byte : result)
        byte ^= key;
    return result;
}

} // namespace pvx::test
