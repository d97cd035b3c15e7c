// STUN, the relay and the traffic ciphers, as start-up and the SIP socket put them to work.
#include "crypt/et263.h"
#include "crypt/rc4.h"
#include "crypt/vos.h"
#include "tests/scenario/dolcan/support/scenario.h"
#include "tests/support/hex.h"
#include "tests/support/scripted_relay.h"

namespace pvx::test {
namespace {

using dolcan::start_result;

struct Stun : Scenario {
    /// A Binding Response with the request's id that maps to 192.0.2.7.
    void answer(byte_view request, std::uint16_t port)
    {
        byte_writer out;
        out.be16(0x0101).be16(12).append(request.subspan(4, 16));
        out.append(from_hex("0001 0008 0001")).be16(port).be32(0xC0000207);
        server.send(out.view(), peer.phone);
        clock.settle();
    }

    scripted_udp server;
};

TEST_F(Stun, PhoneWaitsForItsPublicAddressAndThenFollowsIt)
{
    launch({"-x", to_string(server.address())});
    clock.advance(6s);
    ASSERT_TRUE(server.receive());
    const bytes second_request = server.receive().value();
    EXPECT_EQ(server.last_sender, peer.phone);

    answer(bytes(20), 6000);
    clock.advance(1s);
    EXPECT_THAT(peer.requests("REGISTER"), IsEmpty());

    answer(second_request, 6000);
    clock.advance(29s);
    EXPECT_THAT(peer.take("REGISTER").header("Contact"), HasSubstr("101@192.0.2.7:6000"));
    EXPECT_FALSE(server.receive());

    clock.advance(1s);
    answer(server.receive().value(), 5060);
    EXPECT_THAT(place_call().invite().header("Contact"), HasSubstr("101@192.0.2.7>"));
    clock.advance(5s);
    EXPECT_THAT(peer.requests("REGISTER"), SizeIs(1));
}

TEST_F(Stun, AnswerThatNobodyAskedForChangesNothing)
{
    start();
    answer(bytes(20), 6000);
    EXPECT_THAT(place_call().invite().header("Contact"), HasSubstr(to_string(peer.phone)));
}

struct Relay : Scenario {
    Relay()
    {
        clock.neighbours = [this, others = clock.neighbours] {
            first.serve();
            relay.serve();
            others();
            relay.serve();
        };
        peer.automatic.erase("REGISTER");
    }

    /// Tries a name that does not resolve, then `first`, then `relay`.
    start_result launch_with_relays()
    {
        return launch({"--relay-server",
                       "unknown.test," + to_string(first.address()) + ",localhost", "--relay-port",
                       std::to_string(relay.address().port), "--relay-user", "u", "--relay-passwd",
                       "p", "--rc4-crypt", "--rc4-key", "k", "--portfwd", "192.0.2.1"});
    }

    /// Launches the phone behind `first` and lets it register there.
    void start_behind_first()
    {
        ASSERT_EQ(launch_with_relays(), start_result::running);
        peer.phone = first.outside.address();
        peer.automatic["REGISTER"] = 200;
        clock.advance(1s);
        ASSERT_THAT(ui.messages(), Contains(StartsWith("SVRD")));
    }

    /// Those that came as datagrams.
    std::size_t keepalives_sent() const
    {
        return std::ranges::count_if(first.datagrams,
                                     [](const bytes& datagram) { return datagram.at(0) == 0xC5; });
    }

    scripted_relay first;
    scripted_relay relay;
};

TEST_F(Relay, SilentServerIsLeftAtOnceAndTheNextCarriesSipWithoutACipher)
{
    first.silent = true;
    ASSERT_EQ(launch_with_relays(), start_result::running);
    EXPECT_EQ(first.connections, 1);

    clock.advance(1s);
    const sip_text request = peer.take("REGISTER");
    EXPECT_THAT(request.header("Contact"), HasSubstr(to_string(relay.inside.last_sender)));
    peer.phone = relay.outside.address();
    peer.respond(request, 200);
    clock.advance(1s);
    EXPECT_THAT(ui.messages(), Contains(StartsWith("SVRD")));
}

TEST_F(Relay, RefusingServersAreTriedFiveTimesEach)
{
    first.login_status = relay.login_status = 1;
    EXPECT_EQ(launch_with_relays(), start_result::fatal);
    EXPECT_EQ(first.connections, 5);
    EXPECT_EQ(relay.connections, 5);
}

TEST_F(Relay, ProcessEndsOnlyAfterSixUnansweredKeepalives)
{
    ASSERT_EQ(launch_with_relays(), start_result::running);
    clock.advance(301s);
    first.answers_keepalives = false;
    clock.advance(180s);
    EXPECT_EXIT(clock.advance(30s), testing::ExitedWithCode(255), "");

    // This process goes on, since a late answer is in time.
    first.answers_keepalives = true;
    first.inside.reply(from_hex("c5010001 000000000000"));
    clock.advance(30s);
}

TEST_F(Relay, ServerThatNeverAnswersAKeepaliveKeepsThePhoneAndItsCall)
{
    first.answers_keepalives = false;
    start_behind_first();
    peer_call call = connect_outgoing();
    const std::size_t before = keepalives_sent();

    clock.advance(20min);
    EXPECT_EQ(keepalives_sent() - before, 40U);
    EXPECT_FALSE(call.ended());
    EXPECT_EQ(call.bye().final_status(), 200);
}

TEST_F(Relay, ClosedControlConnectionEndsThePhoneAtOnce)
{
    // All of it in the child, which alone then holds the relay's end of the connection.
    first.answers_keepalives = false;
    EXPECT_EXIT(
        {
            start_behind_first();
            connect_outgoing();
            clock.advance(10min);
            first.hang_up();
            clock.settle();
        },
        testing::ExitedWithCode(255), "FAILED");
}

struct Cipher : Scenario {
    Cipher() { root.write("/etc/avs.key", std::string(4096, 'k')); }

    /// Launches a phone whose server is `far_end`, and gives its first datagram.
    bytes first_datagram(options cipher)
    {
        store = {{"FAST_CRYPT_KEY", std::string(32, '7')},
                 {"AVS_KEY_FILE", "/etc/avs.key"},
                 {"N2C_MULTIPLIER", "7"}};
        cipher.insert(cipher.end(), {"-s", to_string(far_end.address())});
        EXPECT_EQ(launch(cipher), start_result::running);
        while (far_end.receive()) {
        }
        clock.advance(1s);
        return far_end.receive().value();
    }

    scripted_udp far_end;
};

TEST_F(Cipher, MissingOrBadKeyStopsTheStartAndIsNamed)
{
    root.write("/etc/long.key", std::string(4097, 'k'));
    const struct {
        std::string option, key, value;
    } cases[] = {
        {"--rc4-crypt", "--rc4-key", ""},
        {"--fast-crypt", "FAST_CRYPT_KEY", ""},
        {"--fast-crypt", "FAST_CRYPT_KEY", std::string(31, '0') + "g"},
        {"--avs-crypt", "AVS_KEY_FILE", ""},
        {"--avs-crypt", "AVS_KEY_FILE", "/etc/long.key"},
        {"--n2c-crypt", "N2C_MULTIPLIER", "0"},
        {"--n2c-crypt", "N2C_MULTIPLIER", "4294967297"},
    };
    for (const auto& [option, key, value] : cases) {
        store = {{key, value}};
        testing::internal::CaptureStderr();
        EXPECT_EQ(launch({option}), start_result::failed) << key << value;
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(key));
    }
}

TEST_F(Cipher, WithTwoCiphersSendingAndReceivingChooseDifferently)
{
    const bytes sent = first_datagram({"--rc4-crypt", "--rc4-key", "k", "--et263-crypt"});
    const std::string request(as_text(dolcan::rc4_crypt("k", sent)));
    ASSERT_THAT(request, StartsWith("REGISTER sip:"));

    bytes answer = to_bytes(as_bytes("SIP/2.0 200 OK" + request.substr(request.find("\r\n"))));
    dolcan::et263_crypt(answer, dolcan::et263_type::convert_16, 40);
    far_end.reply(answer);
    clock.settle();
    EXPECT_THAT(ui.messages(), Contains(StartsWith("SVRD")));
}

TEST_F(Cipher, VosFramesByTheAccountAndSendsWhatHasNoneInTheClear)
{
    const bytes sent = first_datagram({"--vos-crypt"});
    const dolcan::vos_frame frame = dolcan::vos_parse(sent).value();
    EXPECT_EQ(frame.identifier, "101");
    EXPECT_THAT(as_text(dolcan::rc4_crypt("secret", frame.payload)), StartsWith("REGISTER sip:"));

    EXPECT_EQ(peer.invite("999").final_status(), 404);
}

TEST_F(Cipher, LargestAndEmptyDatagramsAreSafeBothWays)
{
    constexpr std::size_t largest = 65507;
    for (const std::string cipher : {"fast", "rc4", "et263", "vos", "avs", "n2c"}) {
        bytes datagram = first_datagram(
            {"--" + cipher + "-crypt", "--rc4-key", "k", "--et263-crypt-dep", "99999"});
        for (const std::size_t size : {largest, largest / 8 * 8, std::size_t{9}, std::size_t{0}}) {
            datagram.resize(size);
            far_end.reply(datagram);
            dolcan::ksock_sendto(app().sockets, dolcan::phone_socket(phone()), datagram,
                                 far_end.address());
            clock.settle();
        }
        while (far_end.receive()) {
        }
        // Its own REGISTER, when it comes back whole, is refused with 405 to itself; the phone
        // registers again 5 s after that transaction has ended.
        clock.advance(11s);
        EXPECT_TRUE(far_end.receive()) << cipher << ": the phone still registers";
    }
}

} // namespace
} // namespace pvx::test
