// The gateway that the other system tests rely on, spoken to byte by byte.
#include "tests/system/support/gateway_standin.h"

#include "sim/base/root.h"

#include <gmock/gmock.h>

namespace pvx::test {
namespace {

using ::testing::ElementsAre;

// Speaks the gateway's binary protocol directly and checks who hears which tones. A leg is one
// client connection: its constructor opens a session, set() gives the channel its remote address
// and codec, and enable() turns it off, on or into a conference. A party is a gateway with a root
// of its own that speaks one frequency, so the tones in hears() tell whose voices arrive.
constexpr std::uint8_t off = 0;
constexpr std::uint8_t on = 1;
constexpr std::uint8_t conference = 2;

/// A session with channel 1 open.
class leg {
public:
    explicit leg(const temp_root& root)
    {
        const sim::scoped_root scope(root.path());
        EXPECT_TRUE(connect_socket(socket_.get(), *socket_address::for_path("/tmp/mg0")));
        const bytes opened = request(byte_writer().u8(3).le32(1).le32(1).u8(3).fill(24));
        byte_reader in(opened);
        EXPECT_EQ(in.u8(), 4);
        // The address follows the code and nine more bytes, at offset 10. Addresses and ports are
        // big-endian, lengths and ids little-endian.
        in.skip(9);
        local = {{in.be32()}, in.be16()};
    }

    bytes request(const byte_writer& payload) const
    {
        const instant deadline = monotonic_now() + 5s;
        const auto size = static_cast<std::uint16_t>(payload.size());
        // A two-byte length goes ahead of the payload both ways: enable() sends 1 + 4 + 1 bytes,
        // so 06 00 comes first. One deadline covers the whole exchange.
        send_all(socket_.get(), byte_writer().le16(size).append(payload.view()).view(), deadline);
        bytes reply(2);
        receive_all(socket_.get(), reply, deadline);
        reply.resize(byte_reader(reply).le16());
        EXPECT_TRUE(receive_all(socket_.get(), reply, deadline));
        return reply;
    }

    bytes set(ipv4_endpoint remote, std::string_view codec, std::uint8_t type,
              std::uint16_t packet_ms = 0) const
    {
        byte_writer out;
        out.u8(5).le32(1).le32(1).le32(1).u8(3).fill(12);
        out.be32(remote.address.value).be16(remote.port).fill(6);
        return request(out.padded_text(codec, 32).u8(type).fill(13).le16(packet_ms).fill(3));
    }

    void enable(std::uint8_t mode) const
    {
        EXPECT_THAT(request(byte_writer().u8(7).le32(1).u8(mode)), ElementsAre(8));
    }

    ipv4_endpoint local;

private:
    unique_fd socket_ = open_socket(AF_UNIX, SOCK_STREAM);
};

struct party {
    explicit party(int frequency) { gateway.speak(frequency); }

    temp_root root{temp_root::use::for_other_processes};
    gateway_standin gateway{root};
};

void join(const leg& a, const leg& b, std::string_view codec, std::uint8_t type)
{
    a.set(b.local, codec, type);
    // The 30 is given on this side alone; for the other, set() sends its default of 0.
    b.set(a.local, codec, type, 30);
    a.enable(on);
    b.enable(on);
}

TEST(GatewayStandin, HoldsOneCallForAnotherAndThenMixesBoth)
{
    party host(400);
    party bob(700);
    party carol(1100);
    const leg to_bob(host.root), to_carol(host.root), bobs(bob.root), carols(carol.root);

    join(to_bob, bobs, "ulaw", 0);
    EXPECT_TRUE(host.gateway.hears({700}));

    // Switching the channel off leaves its session open, hence the two sessions counted at the
    // end.
    to_bob.enable(off);
    join(to_carol, carols, "alaw", 8);
    EXPECT_TRUE(host.gateway.hears({1100}));
    EXPECT_TRUE(bob.gateway.hears({}));

    to_bob.enable(conference);
    to_carol.enable(conference);
    EXPECT_TRUE(host.gateway.hears({700, 1100}));
    // A conference gives each party the others' tones but not its own.
    EXPECT_TRUE(bob.gateway.hears({400, 1100}));
    EXPECT_TRUE(carol.gateway.hears({400, 700}));
    EXPECT_EQ(host.gateway.sessions(), 2);
}

TEST(GatewayStandin, AnswersWithTheWholeChannelAndRefusesWhatItCannotCarry)
{
    party phone(0);
    const leg call(phone.root);
    const bytes with_voice = call.set({ipv4_loopback, 4000}, "alaw", 8);
    // The answer is as long as what set() sends: five bytes, then 84 for the channel.
    ASSERT_EQ(with_voice.size(), 5U + 84);

    const bytes refusal = call.set({ipv4_loopback, 5000}, "g729", 18);
    EXPECT_NE(refusal.at(0), 6);
    EXPECT_THAT(as_text(refusal), ::testing::HasSubstr("g729"));

    // The answer equals the earlier one byte for byte: the refused g729 changed nothing, and an
    // event codec without an address leaves the voice settings alone.
    EXPECT_EQ(call.set({}, "rfc2833", 96), with_voice);
    EXPECT_THAT(phone.gateway.channels(),
                ElementsAre("off alaw " + to_string(call.local) + " 127.0.0.1:4000"));
}

} // namespace
} // namespace pvx::test
