#include "crypt/md5.h"
#include "net/relay.h"
#include "tests/support/hex.h"
#include "tests/support/scripted_relay.h"
#include "tests/support/stepped_clock.h"

#include <gmock/gmock.h>

namespace pvx::dolcan {
namespace {

using test::from_hex;

struct RelayClient : testing::Test {
    RelayClient()
    {
        clock.neighbours = [this] { server.serve(); };
    }

    bool associate()
    {
        client = relay_socket(relay_mode::udp, options);
        return relay_bind(*client, {});
    }

    /// The next payload, or the error in its place.
    std::string receive()
    {
        server.serve();
        const auto datagram = relay_recvfrom(*client, buffer);
        source = datagram ? datagram->source : ipv4_endpoint{};
        return datagram ? std::string(as_text(datagram->payload)) : error(client->last_error);
    }

    static std::string error(int code) { return "error " + std::to_string(code); }

    void expect_datagrams_pass_both_ways()
    {
        EXPECT_EQ(receive(), error(EAGAIN)) << "the first keepalive's answer";
        ASSERT_TRUE(relay_sendto(*client, as_bytes("ping"), peer.address()));
        server.serve();
        EXPECT_EQ(as_text(peer.receive().value()), "ping");
        peer.reply(as_bytes("pong"));
        EXPECT_EQ(receive(), "pong");
        EXPECT_EQ(source, peer.address());
    }

    test::stepped_clock clock;
    test::scripted_relay server;
    test::scripted_udp peer;
    relay_options options{server.address(), "bob", "pw"};
    std::unique_ptr<relay> client;
    bytes buffer = bytes(100);
    ipv4_endpoint source;
};

TEST_F(RelayClient, LogsInWithThePasswordAndRelaysDatagramsAsTheyAre)
{
    ASSERT_TRUE(associate());
    const ipv4_endpoint bound = relay_getsockname(*client).value();
    EXPECT_EQ(server.offer, from_hex("05 01 02"));
    EXPECT_EQ(server.login, from_hex("01 03 626f62 02 7077"));
    EXPECT_EQ(server.command, byte_writer().be32(0x05030001).be32(0).be16(bound.port).take());
    EXPECT_EQ(client->udp_relay_address, server.inside.address());

    expect_datagrams_pass_both_ways();
    EXPECT_EQ(server.inside.last_sender, bound);
}

TEST_F(RelayClient, KvtMethodProvesThePasswordAndDisguisesThePayload)
{
    options.encrypt = true;
    server.method = 0xC5;
    ASSERT_TRUE(associate());
    EXPECT_EQ(server.offer, from_hex("05 02 c5 02"));

    const byte_view nonce = byte_view(server.login).subspan(5, 4);
    const md5_digest proof = MD5(byte_writer().text("bob").append(nonce).text("pw").view());
    EXPECT_EQ(server.login, byte_writer().text("\1\3bob").append(nonce).append(proof).take());

    expect_datagrams_pass_both_ways();
    EXPECT_THAT(as_text(server.datagrams.back()), Not(testing::EndsWith("ping")));
}

TEST_F(RelayClient, EachWayOfFailingHasItsError)
{
    const auto failure = [this] { return associate() ? 0 : client->last_error; };
    server.reply_code = 7;
    EXPECT_EQ(failure(), 7);
    server.login_status = 1;
    EXPECT_EQ(failure(), EACCES);
    server.login_status = server.reply_code = 0;
    server.method = 0xFF;
    EXPECT_EQ(failure(), EACCES);

    options.password.reset();
    server.method = 2;
    EXPECT_EQ(failure(), EACCES);
    server.method = 0;
    EXPECT_EQ(failure(), 0);

    server.silent = true;
    EXPECT_EQ(failure(), ETIMEDOUT);
    EXPECT_EQ(clock.elapsed(), 20s);
    EXPECT_FALSE(relay_sendto(*client, as_bytes("ping"), peer.address()));
    EXPECT_EQ(client->last_error, ENOTTY);
}

TEST_F(RelayClient, TakesOnlyWholeDatagramsAndOnlyFromTheRelay)
{
    ASSERT_TRUE(associate());
    receive();
    peer.send(from_hex("0000 00 01 0a000001 13c4 41"), client->bound_address);
    EXPECT_EQ(receive(), error(EAGAIN));

    for (const char* bad : {"0000 01 01 0a000001 13c4 41", "0000 00 03 0a000001 13c4 41",
                            "0500 00 01 0a000001 13c4 41", "0000 00 01 0a000001 13", ""}) {
        server.inside.reply(from_hex(bad));
        EXPECT_EQ(receive(), error(EDOM)) << bad;
    }

    server.inside.reply(from_hex("c5000001 000000000000"));
    EXPECT_EQ(receive(), error(EAGAIN));
    EXPECT_EQ(server.inside.receive(), from_hex("c5010001 000000000000"));
}

TEST_F(RelayClient, SeventhKeepaliveWithoutAnAnswerOnEitherPathFails)
{
    const auto keepalives_granted = [this](int most) {
        int count = 0;
        while (count < most && relay_keepalive(*client))
            ++count;
        return count;
    };
    ASSERT_TRUE(associate());
    EXPECT_EQ(keepalives_granted(5), 5);
    receive();
    EXPECT_EQ(keepalives_granted(5), 5);

    // A request of the server's, and an answer that comes in two pieces.
    server.send(from_hex("c5000001 00000000002a c501"));
    EXPECT_EQ(keepalives_granted(1), 1);
    server.send(from_hex("0001 000000000000"));
    EXPECT_EQ(keepalives_granted(100), 6);
    server.serve();
    EXPECT_THAT(to_hex(as_bytes(server.stream)), testing::HasSubstr("c501000100000000002a"));
}

TEST_F(RelayClient, ClosedControlConnectionFailsTheNextKeepaliveWithoutASignal)
{
    ASSERT_TRUE(associate());
    server.serve();
    server.hang_up();
    EXPECT_FALSE(relay_keepalive(*client));
    EXPECT_EQ(client->last_error, EPIPE);
    EXPECT_FALSE(relay_serve_control(*client));

    _relay_close(*client);
    EXPECT_FALSE(client->data_socket || client->control_socket);
    EXPECT_FALSE(relay_sendto(*client, bytes(1), {ipv4_loopback, 5060}));
    EXPECT_EQ(client->last_error, ENOTTY);
}

TEST_F(RelayClient, TcpModeCarriesADisguisedStream)
{
    options.encrypt = true;
    server.method = 0xC5;
    client = relay_socket(relay_mode::tcp, options);
    ASSERT_TRUE(relay_connect(*client, {{0x0A000001}, 5060}));
    EXPECT_EQ(server.command, from_hex("05 01 00 01 0a000001 13c4"));

    EXPECT_EQ(relay_send(*client, bytes(3)), 3U);
    server.serve();
    const bytes zeros_disguised(3, server.login.at(8));
    EXPECT_EQ(server.stream, as_text(zeros_disguised));
    server.send(zeros_disguised);
    EXPECT_EQ(to_bytes(relay_recv(*client, buffer).value()), bytes(3));

    EXPECT_TRUE(relay_listen(*client));
    EXPECT_FALSE(relay_send(*client, bytes(3)));
}

} // namespace
} // namespace pvx::dolcan
