// Two real phones that register with Kamailio and call each other through it.
#include "common/format.h"
#include "tests/system/support/dolcan_phone.h"
#include "tests/system/support/kamailio.h"
#include "tests/system/support/name_server.h"
#include "tests/system/support/private_network.h"

#include <gmock/gmock.h>

namespace pvx::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct two_phones {
    explicit two_phones(const arguments& switches = {}, const phone_options& for_bob = {})
        : proxy(switches), bob("200", 5200, for_bob)
    {
        // EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(alice.await_ready());
        EXPECT_TRUE(bob.await_ready());
        alice.gateway.speak(600);
        bob.gateway.speak(1000);
    }

    // Runs while the phones still exist, and also after an ASSERT has left the test early, so
    // every test with this fixture checks that no session is left over.
    ~two_phones()
    {
        EXPECT_TRUE(alice.await_no_session());
        EXPECT_TRUE(bob.await_no_session());
    }

    // Alice speaks 600 and Bob 1000. As the tones differ, a phone that merely heard itself would
    // not pass.
    void expect_voice_both_ways()
    {
        EXPECT_TRUE(alice.gateway.hears({1000}));
        EXPECT_TRUE(bob.gateway.hears({600}));
    }

    // The order matters: members are built from the top down, so the network and the proxy exist
    // before the phones register, and the phones are gone before the proxy is.
    private_network network;
    kamailio proxy;
    dolcan_phone alice{"100", 5100};
    dolcan_phone bob;
};

// Ends a call from the side of first. The other one hangs up only after it has shown the end of
// the call; otherwise both might end it at once, and the test would not tell whose hang-up worked.
// Waiting for idle leaves it ready for a next call.
void hang_up(dolcan_phone& first, dolcan_phone& other)
{
    first.send("hu");
    EXPECT_TRUE(other.await("display CALL END"));
    other.send("hu");
    EXPECT_TRUE(other.await("idle"));
}

TEST(ThroughProxy, CallsInBothDirectionsCarryVoiceAndEndFromEitherSide)
{
    two_phones net;
    ASSERT_TRUE(connect_call(net.alice, net.bob));
    EXPECT_THAT(net.bob.messages(), testing::Contains("ci(100,Name100)"));
    net.expect_voice_both_ways();
    hang_up(net.alice, net.bob);

    ASSERT_TRUE(connect_call(net.bob, net.alice));
    net.expect_voice_both_ways();
    // Alice hangs up again, but this time she is the called side, so both the caller's and the
    // callee's hang-up are covered.
    hang_up(net.alice, net.bob);

    const std::string log = net.proxy.log();
    EXPECT_THAT(log, HasSubstr("challenged REGISTER"));
    EXPECT_THAT(log, HasSubstr("challenged INVITE"));
    EXPECT_THAT(log, HasSubstr("SIP< 200 BYE"));
}

TEST(ThroughProxy, CancelledRefusedAndVacantCallsEndOnBothSides)
{
    two_phones net({"NO_QOP"}, {.options = {"--nowait"}});
    // The call only rings and is never answered, so hanging up cancels it, and the INVITE ends
    // with 487.
    ASSERT_TRUE(ring(net.alice, net.bob));
    net.alice.send("hu");
    EXPECT_TRUE(net.bob.await(R"(CDR I 100 "Name100" 0 0)"));
    EXPECT_TRUE(net.proxy.await_log("SIP< 487 INVITE"));

    // Bob's line has to be in use before Alice dials, so his answer to going off hook is awaited.
    // That makes 200 busy, while 999 belongs to no phone here.
    net.bob.send("hd");
    ASSERT_TRUE(net.bob.await("dl"));
    for (const auto& [number, text] :
         {std::pair{"200", "display LINE BUSY"}, {"999", "display VACANT NUMBER"}}) {
        net.alice.send("hd");
        net.alice.dial(number);
        EXPECT_TRUE(net.alice.await(text));
        net.alice.send("hu");
    }
}

TEST(ThroughProxy, ForwardedCallReachesTheThirdPhone)
{
    two_phones net({}, {.options = {"-t", "1", "-f", "300"}});
    // Declared after the fixture, so Carol goes first, and outside its destructor's check, which
    // is why the test looks at her sessions itself.
    dolcan_phone carol("300", 5300);
    ASSERT_TRUE(carol.await_ready());

    net.alice.send("hd");
    net.alice.dial("200");
    ASSERT_TRUE(carol.await("ci(100,Name100)"));
    carol.send("hd");
    // Carol was given no tone to speak, so only Alice's voice is checked.
    EXPECT_TRUE(carol.gateway.hears({600}));
    EXPECT_THAT(net.bob.messages(), Not(testing::Contains(testing::StartsWith("rg"))));
    hang_up(carol, net.alice);
    EXPECT_TRUE(carol.await_no_session());
}

TEST(ThroughProxy, PhoneThatCannotTakeTheOfferLeavesAForkedCallToTheOtherOne)
{
    // Bob's account takes G.729 alone; a second phone answers to his number too, and the proxy
    // rings both.
    const phone_options g729_alone{
        .options = {"--syscfg", "--alias-codec"},
        .syscfg = format("SIP_REGISTRAR=%s\nSIP_LOCAL_PORT=5200\nSIP_GROUP_NUM=1\n"
                         "SIP_CONTACT0_GROUP=0\nSIP_CONTACT0_DIAL_DIGITS=200\n"
                         "SIP_CONTACT0_LOGIN=200\nSIP_CONTACT0_PASSWD=%s\n"
                         "P0_AUDIO_CODEC_PREFERENCE=g729\n",
                         kamailio::address, kamailio::password)};
    two_phones net({}, g729_alone);
    // The same number as Bob's on another port gives the registrar two contacts for 200.
    dolcan_phone desk("200", 5300);
    ASSERT_TRUE(desk.await_ready());
    // Unlike Bob's 1000, so that hearing 1500 proves which of the two phones answered.
    desk.gateway.speak(1500);

    ASSERT_TRUE(connect_call(net.alice, desk));
    EXPECT_TRUE(net.alice.gateway.hears({1500}));
    EXPECT_TRUE(desk.gateway.hears({600}));
    EXPECT_THAT(net.bob.messages(), Not(testing::Contains(testing::StartsWith("rg"))));
    // Shows that Bob was really asked and refused. Without this the test would also pass if the
    // proxy had rung the desk phone alone.
    EXPECT_THAT(net.proxy.log(), HasSubstr("SIP< 488 INVITE"));
    hang_up(net.alice, desk);
    EXPECT_TRUE(desk.await_no_session());
}

TEST(ThroughProxy, HoldAndHangUpSurviveChallengesInsideTheCall)
{
    two_phones net({"AUTH_INDIALOG"});
    // Alice calls in both rounds, but the side that holds and hangs up changes, so requests inside
    // the call come once from the caller and once from the callee.
    for (const bool by_caller : {true, false}) {
        dolcan_phone& active = by_caller ? net.alice : net.bob;
        dolcan_phone& passive = by_caller ? net.bob : net.alice;
        ASSERT_TRUE(connect_call(net.alice, net.bob));
        net.expect_voice_both_ways();

        active.send(":hold");
        ASSERT_TRUE(passive.await("music"));
        // The empty list expects no tone: the voice of the holding side must not get through.
        EXPECT_TRUE(passive.gateway.hears({}));
        active.send(":hold");
        ASSERT_TRUE(passive.await("ss"));
        net.expect_voice_both_ways();
        hang_up(active, passive);
    }
    // Proves that the proxy did challenge inside the call; otherwise the rounds above would show
    // nothing about it.
    EXPECT_THAT(net.proxy.log(), HasSubstr("challenged BYE"));
}

TEST(ThroughProxy, PhoneThatHasLoggedOutCannotBeCalledUntilItLogsIn)
{
    two_phones net;
    net.bob.send(":logout");
    ASSERT_TRUE(net.bob.await("logout"));
    net.alice.send("hd");
    net.alice.dial("200");
    EXPECT_TRUE(net.alice.await("display VACANT NUMBER"));
    net.alice.send("hu");

    net.bob.send(":login");
    // Calling before the login is confirmed could overtake the registration and find the number
    // still vacant.
    ASSERT_TRUE(net.bob.await("SVRD"));
    ASSERT_TRUE(connect_call(net.alice, net.bob));
    hang_up(net.bob, net.alice);
}

TEST(ThroughProxy, RegistrarGivenByNameIsLookedUp)
{
    // Built by hand instead of with two_phones, because the name server has to run before the
    // first phone looks up its registrar.
    const private_network network;
    const temp_root root(temp_root::use::for_other_processes);
    const process dns(
        root, name_server_command({"--log-queries", "--host-record=pbx.example.test,127.0.0.1"}));
    // The process has only been started; until it holds port 53, a lookup would go unanswered.
    ASSERT_TRUE(wait_until([] { return udp_port_is_bound(53); }));
    const kamailio proxy;

    // Only Alice is given the name, so her registration depends on the lookup that the name
    // server's log must show.
    dolcan_phone alice("100", 5100, {.options = {"-s", "pbx.example.test"}});
    dolcan_phone bob("200", 5200);
    ASSERT_TRUE(alice.await_ready() && bob.await_ready());
    ASSERT_TRUE(connect_call(alice, bob));
    hang_up(alice, bob);
    EXPECT_THAT(dns.output(), HasSubstr("query[A] pbx.example.test"));
}

} // namespace
} // namespace pvx::test
