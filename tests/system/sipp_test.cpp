// The real phone against SIPp's built-in scenarios, which count a call as good only when every
// message comes as they expect it.
#include "tests/system/support/dolcan_phone.h"
#include "tests/system/support/private_network.h"

namespace pvx::test {
namespace {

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

} // namespace
} // namespace pvx::test
