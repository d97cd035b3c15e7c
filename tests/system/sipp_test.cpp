// The real phone against SIPp's built-in scenarios and our own (peers/sipp/), which count a call as
// good only when every message comes as they expect it.
#include "common/format.h"
#include "tests/system/support/dolcan_phone.h"
#include "tests/system/support/kamailio.h"
#include "tests/system/support/private_network.h"

#include <gmock/gmock.h>

namespace pvx::test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::Not;
using ::testing::StartsWith;

constexpr int call_count = 3;

struct Sipp : testing::Test {
    void SetUp() override { ASSERT_TRUE(phone.await_ready()); }
    void TearDown() override { EXPECT_TRUE(phone.await_no_session()); }

    static arguments sipp(int calls, const arguments& role)
    {
        arguments command{"sipp", "-nostdin", "-i", "127.0.0.1",
                          "-p",   "5070",     "-m", std::to_string(calls)};
        command.insert(command.end(), role.begin(), role.end());
        return command;
    }

    private_network network;
    temp_root root{temp_root::use::for_other_processes};
    dolcan_phone phone{"100", 5100, {.options = {"--p2p", "-u", "100"}, .own_account = true}};
};

TEST_F(Sipp, CallsThePhoneAndHangsUp)
{
    // One call at a time, and the line is ready for the next once its handset is down.
    for (int count = 0; count < call_count; ++count) {
        process caller(root, sipp(1, {"-sn", "uac", "-s", "100", "127.0.0.1:5100"}));
        ASSERT_TRUE(phone.await("ci(sipp,sipp)"));
        phone.send("hd");
        ASSERT_TRUE(phone.await("display CALL END"));
        phone.send("hu");
        EXPECT_EQ(caller.wait(), 0);
    }
}

TEST_F(Sipp, AnswersThePhone)
{
    process callee(root, sipp(call_count, {"-sn", "uas", "-mp", "6000"}));
    ASSERT_TRUE(wait_until([] { return udp_port_is_bound(5070); }));
    for (int count = 0; count < call_count; ++count) {
        phone.send("hd");
        phone.dial("sip:service@127.0.0.1:5070");
        ASSERT_TRUE(phone.await("CONNECTED"));
        const std::vector<std::string> channels = phone.gateway.channels();
        ASSERT_EQ(channels.size(), 1U);
        EXPECT_TRUE(channels[0].starts_with("on ulaw") && channels[0].ends_with("127.0.0.1:6000"))
            << channels[0];
        phone.send("hu");
        ASSERT_TRUE(phone.await_no_session());
    }
    EXPECT_EQ(callee.wait(), 0);
}

// What the phone cannot take, sent by SIPp straight to it ("Direct") or through Kamailio, which
// record-routes and takes SIPp's calls as those of a trunk ("ThroughProxy").
struct SippRefusals : testing::TestWithParam<std::string> {
    static constexpr const char* sipp_host = "127.0.0.2";
    // Well below the test's patience, so that SIPp reports a missing answer itself.
    static constexpr const char* sipp_answer_limit_ms = "10000";

    void SetUp() override { ASSERT_TRUE(phone.await_ready()); }
    void TearDown() override { EXPECT_TRUE(phone.await_no_session()); }

    bool through_proxy() const { return GetParam() == "ThroughProxy"; }

    /// SIPp playing a scenario of ours from its own port, with voice at the media port.
    process sipp(std::string_view scenario, std::uint16_t port, std::uint16_t media_port) const
    {
        return {root,
                {"sipp", "-nostdin", "-i", sipp_host, "-p", std::to_string(port), "-mp",
                 std::to_string(media_port), "-m", "1", "-recv_timeout", sipp_answer_limit_ms,
                 "-sf", source_file(format("tests/system/peers/sipp/%s", scenario)), "-s",
                 phone.number, through_proxy() ? kamailio::address : "127.0.0.1:5100"}};
    }

    static std::optional<kamailio> proxy_for(const std::string& path)
    {
        if (path != "ThroughProxy")
            return std::nullopt;
        return std::optional<kamailio>(std::in_place, arguments{format("TRUNK=\"%s\"", sipp_host)});
    }

    static phone_options phone_for(const std::string& path)
    {
        if (path == "ThroughProxy")
            return {};
        return {.options = {"--p2p", "-u", "100"}, .own_account = true};
    }

    private_network network;
    std::optional<kamailio> proxy = proxy_for(GetParam());
    temp_root root{temp_root::use::for_other_processes};
    dolcan_phone phone{"100", 5100, phone_for(GetParam())};
};

TEST_P(SippRefusals, InvitesThatThePhoneCannotTakeAreRefusedBeforeItRings)
{
    // 420 for the extensions that it requires, 488 for G.729 alone, 415 for an offer of another
    // type.
    process caller = sipp("refused_invites.xml", 5070, 6000);
    EXPECT_EQ(caller.wait(), 0);

    // Still idle: the handset brings dial tone, not a call.
    phone.send("hd");
    ASSERT_TRUE(phone.await("dl"));
    EXPECT_THAT(phone.messages(), Not(Contains(StartsWith("ci("))));
    phone.send("hu");
}

TEST_P(SippRefusals, CallStaysUpThroughRequestsThatThePhoneCannotTake)
{
    // 501 for FOO and UPDATE, 488 for a re-INVITE with G.729 alone; then the INFO's key.
    process caller = sipp("strange_requests_in_call.xml", 5070, 6000);
    ASSERT_TRUE(phone.await("ci(sipp,sipp)"));
    phone.send("hd");
    ASSERT_TRUE(phone.await("CONNECTED"));
    ASSERT_TRUE(phone.await("DTMF 5"));
    const auto first_voice =
        ElementsAre(AllOf(StartsWith("on ulaw "), EndsWith(" 127.0.0.2:6000")));
    EXPECT_THAT(phone.gateway.channels(), first_voice);

    // A second caller refused in the same way does not wait, nor disturb the call.
    const std::size_t seen = phone.messages().size();
    process second_caller = sipp("refused_invites.xml", 5071, 6100);
    EXPECT_EQ(second_caller.wait(), 0);
    EXPECT_THAT(phone.gateway.channels(), first_voice);
    const std::vector<std::string>& messages = phone.messages();
    const std::vector<std::string> news(messages.begin() + static_cast<long>(seen), messages.end());
    EXPECT_THAT(news, Not(Contains(StartsWith("SCRI sipp")))); // the caller of a waiting call
    EXPECT_THAT(news, Not(Contains("display CALL END")));

    // The phone's BYE follows the route set as well.
    phone.send("hu");
    EXPECT_EQ(caller.wait(), 0);
    EXPECT_TRUE(!proxy || proxy->await_log("SIP< 200 BYE"));
}

INSTANTIATE_TEST_SUITE_P(Paths, SippRefusals, testing::Values("Direct", "ThroughProxy"),
                         [](const auto& path) { return path.param; });

} // namespace
} // namespace pvx::test
