// The real dolcan with a real name server, and with one that never answers: a call whose far end
// names its host in a re-INVITE holds nothing up, and its voice goes where the name leads.
#include "common/format.h"
#include "tests/system/support/dolcan_phone.h"
#include "tests/system/support/name_server.h"
#include "tests/system/support/private_network.h"
#include "tests/system/support/sip_driver.h"

#include <gmock/gmock.h>

namespace pvx::test {
namespace {

constexpr std::uint16_t phone_port = 5100;
constexpr std::uint16_t voice_port = 7000;

/// The far end's description, with its voice at a host of this name.
std::string named_sdp(std::string_view host)
{
    std::string sdp = audio_sdp({ipv4_loopback, voice_port});
    const std::string dotted = "c=IN IP4 127.0.0.1";
    return sdp.replace(sdp.find(dotted), dotted.size(), format("c=IN IP4 %s", host));
}

TEST(MediaNames, ReinviteThatNamesAHostIsAnsweredAtOnceAndTheVoiceGoesWhereTheNameLeads)
{
    const private_network network;
    const temp_root root(temp_root::use::for_other_processes);
    const process dns(root, name_server_command({"--address=/invalid/",
                                                 "--host-record=media.example.test,127.0.0.7"}));
    ASSERT_TRUE(wait_until([] { return udp_port_is_bound(53); }));
    const unique_fd silent = open_socket(AF_INET, SOCK_DGRAM); // hears and says nothing
    ASSERT_TRUE(bind_socket(silent.get(), ipv4_endpoint{{0x7F000003}, 53}));

    // The name server, the name, and where the voice goes: where the name has no address, or no
    // answer comes in 5 s, the account's proxy, which is its server, stands in.
    const struct {
        const char* server;
        const char* host;
        const char* voice;
    } cases[] = {
        {"127.0.0.1", "media.example.test", "127.0.0.7:7000"},
        {"127.0.0.1", "nowhere.example.invalid", "127.0.0.1:7000"},
        {"127.0.0.3", "media.example.test", "127.0.0.1:7000"},
    };
    for (const auto& [server, host, voice] : cases) {
        sip_driver far_end{5060, phone_port};
        dolcan_phone phone{"100",
                           phone_port,
                           {.files = {{"/etc/resolv.conf", format("nameserver %s\n", server)}}}};
        far_end.await_request("REGISTER");
        ASSERT_TRUE(phone.await_ready()) << host;

        const sip_text invite = far_end.invite("100");
        EXPECT_EQ(far_end.await_answer(invite, 180).status(), 180) << host;
        phone.send("hd");
        const sip_text answer = far_end.await_answer(invite);

        const instant asked = monotonic_now();
        EXPECT_EQ(
            far_end.await_answer(far_end.request_in(answer, "INVITE", {.body = named_sdp(host)}))
                .status(),
            200)
            << host;
        EXPECT_EQ(far_end.await_answer(far_end.request("OPTIONS", "100")).status(), 200) << host;
        EXPECT_LT(monotonic_now() - asked, 1s) << host;

        const auto voice_there = [&] {
            const auto channels = phone.gateway.channels();
            return channels.size() == 1 && channels.front().ends_with(voice);
        };
        EXPECT_TRUE(wait_until(voice_there, 10s))
            << host << ": " << testing::PrintToString(phone.gateway.channels());
        EXPECT_EQ(far_end.await_answer(far_end.request_in(answer, "BYE")).status(), 200) << host;
        phone.send("hu");
        EXPECT_TRUE(phone.await_no_session()) << host;
    }
}

} // namespace
} // namespace pvx::test
