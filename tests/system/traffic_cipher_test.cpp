// Two phones without a server call each other by address, and the test listens on the wire.
#include "common/format.h"
#include "tests/system/support/dolcan_phone.h"
#include "tests/system/support/private_network.h"

#include <gmock/gmock.h>

#include <netinet/in.h>

namespace pvx::test {
namespace {

using testing::Contains;
using testing::Each;
using testing::HasSubstr;
using testing::Not;

constexpr std::uint16_t sip_port = 5060;

/// Gets a copy of every UDP datagram in the network.
class wiretap {
public:
    /// The payloads of those to the SIP port so far.
    const std::vector<std::string>& signalling()
    {
        bytes buffer(0x10000);
        while (const auto packet = receive_from(socket_.get(), buffer)) {
            byte_reader udp(packet->subspan(4 * (packet->front() & 0x0F)));
            udp.skip(2);
            const bool is_sip = udp.be16() == sip_port;
            udp.skip(4);
            if (is_sip)
                seen_.emplace_back(as_text(udp.rest()));
        }
        return seen_;
    }

private:
    unique_fd socket_{::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP)};
    std::vector<std::string> seen_;
};

class TrafficCipher : public testing::TestWithParam<std::string> {
protected:
    /// Each phone knows both numbers, because a VOS frame is keyed by its sender's password.
    phone_options phone_at(const std::string& own, const std::string& other)
    {
        run_command(root, {"ip", "address", "add", own + "/32", "dev", "lo"});
        phone_options how{{"--p2p", "--u1", own, "--p1", "pw" + own, "--u2", other, "--p2",
                           "pw" + other, "--rc4-key", "shared"},
                          format("@eth0_ip=%s\nFAST_CRYPT_KEY=00112233445566778899aabbccddeeff\n"
                                 "AVS_KEY_FILE=/etc/avs.key\nN2C_MULTIPLIER=40503\n",
                                 own),
                          true};
        for (int i = 0; i < 4096; ++i)
            how.files["/etc/avs.key"] += static_cast<char>(i * 37 + i / 16);
        if (GetParam() != "none")
            how.options.push_back("--" + GetParam() + "-crypt");
        return how;
    }

    private_network network;
    temp_root root{temp_root::use::for_other_processes};
    wiretap wire;
    dolcan_phone alice{"10.0.0.1", sip_port, phone_at("10.0.0.1", "10.0.0.2")};
    dolcan_phone bob{"10.0.0.2", sip_port, phone_at("10.0.0.2", "10.0.0.1")};
};

TEST_P(TrafficCipher, CarriesAWholeCallAndHidesItsText)
{
    ASSERT_TRUE(alice.await_ready());
    ASSERT_TRUE(bob.await_ready());
    ASSERT_TRUE(connect_call(alice, bob));
    wire.signalling(); // before the voice fills the tap
    alice.send("hu");
    EXPECT_TRUE(alice.await_no_session());
    EXPECT_TRUE(bob.await_no_session());

    std::vector<std::string> covered = wire.signalling();
    EXPECT_GE(covered.size(), 5U); // INVITE, 180, 200, ACK and BYE at the least
    if (GetParam() == "et263") {
        for (std::string& datagram : covered)
            datagram.resize(40);
    }
    if (GetParam() == "none")
        EXPECT_THAT(covered, Each(HasSubstr("SIP/2.0")));
    else
        EXPECT_THAT(covered, Not(Contains(HasSubstr("SIP/2.0"))));
}

INSTANTIATE_TEST_SUITE_P(Each, TrafficCipher,
                         testing::Values("none", "fast", "rc4", "et263", "vos", "avs", "n2c"),
                         [](const auto& cipher) { return cipher.param; });

} // namespace
} // namespace pvx::test
