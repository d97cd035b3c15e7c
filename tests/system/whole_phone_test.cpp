// Whole phones, used as a person uses them.
#include "tests/system/support/whole_phone.h"

#include "common/format.h"
#include "tests/system/support/baresip.h"
#include "tests/system/support/private_network.h"

#include <csignal>
#include <filesystem>
#include <gmock/gmock.h>

namespace pvx::test {
namespace {

using namespace testing;

// Phones are locals of each test, so they go before the exchange and the network do. The helpers
// return nothing because ASSERT_TRUE needs a void function, and it leaves only the helper, not the
// test that called it.
class WholePhones : public Test {
protected:
    // The number has to be the callee's own. Voice has been heard both ways when this returns, so
    // a test can go straight on to what follows a connected call.
    static void connect(const whole_phone& caller, const whole_phone& callee,
                        std::string_view number)
    {
        caller.dial(number);
        ASSERT_TRUE(callee.rings());
        callee.lift();
        ASSERT_TRUE(talk(caller, callee));
    }

    // Works only for a caller at 101 and a callee at 102, as both numbers are fixed here.
    static void miss_call(const whole_phone& caller, const whole_phone& callee)
    {
        caller.dial("102");
        ASSERT_TRUE(callee.rings());
        // Hanging up before the callee rings could end the call before it ever got there, and then
        // nothing would be listed.
        caller.hang_up();
        ASSERT_TRUE(callee.is_idle());
        ASSERT_TRUE(callee.lists_call("missed_call", "101"));
    }

    // Has to stay first: the exchange and the phones need the private network, and members are
    // built in this order.
    private_network network;
    exchange server;
};

TEST_F(WholePhones, CallRingsIsAnsweredCarriesVoiceAndIsListed)
{
    const whole_phone alice("101", {.name = "Alice"});
    const whole_phone bob("102", {.name = "Bob"});

    alice.lift();
    ASSERT_TRUE(alice.plays_tone("dial"));
    // Cancel takes back one digit: 109 becomes 10, and the 2 makes it 102.
    alice.press("109 cancel 2");
    EXPECT_EQ(alice.screen(), "PHONE NO:\n102\n");
    // Ends the number and dials it, as Enter does.
    alice.press("#");

    ASSERT_TRUE(bob.rings());
    EXPECT_TRUE(bob.shows("INCOMING CALL:\nAlice 101"));
    EXPECT_TRUE(alice.plays_tone("ring-back"));
    bob.lift();
    EXPECT_TRUE(alice.shows("CONNECT WITH:\n102"));
    EXPECT_TRUE(bob.shows("CONNECT WITH:\n101"));
    EXPECT_TRUE(talk(alice, bob));

    alice.press("mute");
    EXPECT_TRUE(bob.gateway().hears({}));
    alice.press("mute");
    // Nobody has called speak() since talk(), so 600 is the tone that alice was already speaking
    // before the mute.
    EXPECT_TRUE(bob.gateway().hears({600}));

    alice.hang_up();
    EXPECT_TRUE(bob.plays_tone("busy"));
    bob.hang_up();
    EXPECT_TRUE(alice.is_idle());
    EXPECT_TRUE(bob.is_idle());

    ASSERT_TRUE(alice.lists_call("call_out", "102"));
    ASSERT_TRUE(bob.lists_call("call_in", "101"));
    EXPECT_THAT(alice.calls("call_out"), SizeIs(1));
    // FieldsAre goes by the order of the members in call_record, so adding or moving one there
    // breaks this. The time is bounded only from below, because the call began a while before the
    // check.
    EXPECT_THAT(bob.calls("call_in"),
                ElementsAre(FieldsAre("101", "Alice", Gt(time_of_day() - 100), Gt(0))));
    EXPECT_THAT(bob.calls("missed_call"), IsEmpty());
}

TEST_F(WholePhones, MissedCallShowsOnTheTwoLineDisplayAndAStarCodeCallsBack)
{
    const whole_phone alice("101", {.name = "Alice"});
    const whole_phone bob("102", {.settings = {{"LCD", "3"}}});

    miss_call(alice, bob);
    EXPECT_TRUE(bob.shows("1 CALL MISSED"));
    EXPECT_TRUE(bob.lights("network"));
    EXPECT_THAT(bob.calls("call_in"), IsEmpty());

    bob.lift();
    ASSERT_TRUE(bob.plays_tone("dial"));
    // The star code reads out the number of the last missed call, and Enter then calls it.
    bob.press("*55");
    EXPECT_TRUE(bob.board_says("announced", "101"));
    bob.press("enter");
    EXPECT_TRUE(alice.rings());
}

TEST_F(WholePhones, CallerWhoWaitsBeyondTheEndOfACallIsHeardAndRingsOnceTheHandsetIsDown)
{
    const whole_phone alice("101", {.settings = {{"LCD", "3"}}});
    const whole_phone bob("102");
    const whole_phone carol("103");
    connect(bob, alice, "101");
    bob.hang_up();
    ASSERT_TRUE(alice.plays_tone("busy"));

    carol.dial("101");
    ASSERT_TRUE(carol.plays_tone("ring-back"));
    EXPECT_TRUE(alice.plays_tone("indication"));
    EXPECT_TRUE(alice.lights("hold"));
    // With LCD at 3 both lines come in capitals; a phone without that setting shows "103 pending".
    EXPECT_TRUE(alice.shows("CALL END\n103 PENDING\n"));
    // The busy tone from before the call cannot satisfy this, because the indication was awaited
    // in between.
    EXPECT_TRUE(alice.plays_tone("busy"));
    alice.hang_up();
    ASSERT_TRUE(alice.rings());
    alice.lift();
    EXPECT_TRUE(talk(alice, carol));
    carol.hang_up();
    alice.hang_up();
    EXPECT_TRUE(alice.is_idle());
}

TEST_F(WholePhones, HeldCallsWaitInSilenceWithTheHandsetDownAndEachIsTakenBack)
{
    const whole_phone alice("101");
    const whole_phone bob("102");
    const whole_phone carol("103");
    // Lifting the handset gives dial tone even while calls are held; only the flash fetches one of
    // them.
    const auto take_back = [&](const whole_phone& held) {
        alice.lift();
        ASSERT_TRUE(alice.plays_tone("dial"));
        alice.press("flash");
        EXPECT_TRUE(talk(alice, held));
    };
    connect(bob, alice, "101");
    carol.dial("101");
    ASSERT_TRUE(alice.shows("103 pending"));
    // Takes carol's call and leaves bob held, so that the hold key below puts the second call on
    // hold too.
    alice.press("flash");
    ASSERT_TRUE(talk(alice, carol));
    alice.press("hold");
    ASSERT_TRUE(alice.shows("HOLDING"));

    // With both calls held, putting the handset down ends neither. Further down, alice hangs up
    // while talking to carol, and that ends carol's call but leaves bob's waiting.
    alice.hang_up();
    ASSERT_TRUE(alice.shows("102 pending"));
    // The idle screen would have sounded its reminder by now.
    EXPECT_FALSE(wait_until([&] { return !alice.board()["tone"].empty(); }, 6s))
        << alice.board().text();

    take_back(bob);
    EXPECT_TRUE(alice.shows("103 pending"));
    alice.press("flash");
    EXPECT_TRUE(talk(alice, carol));
    alice.hang_up();
    EXPECT_TRUE(carol.plays_tone("busy"));
    carol.hang_up();

    ASSERT_TRUE(alice.shows("102 pending"));
    take_back(bob);
    alice.hang_up();
    EXPECT_TRUE(bob.plays_tone("busy"));
    bob.hang_up();
    EXPECT_TRUE(alice.is_idle());
    EXPECT_TRUE(bob.is_idle());
}

TEST_F(WholePhones, CallersCannotPutCommandsIntoPages)
{
    // This number begins like call control's command to hang up.
    const whole_phone stranger("hugo", {.name = "</item> <close/> & @(x) \xC3"});
    const whole_phone bob("102");
    stranger.dial("102");
    ASSERT_TRUE(bob.rings());
    stranger.hang_up();
    ASSERT_TRUE(bob.lists_call("missed_call", "hugo"));
    ASSERT_TRUE(stranger.is_idle());

    bob.press("up");
    // The name has to come out as plain text. The markup stays as it was sent, a blank parts @
    // from the bracket, and the lone \xC3, which begins a UTF-8 character that never ends, turns
    // into a question mark.
    bob.choose("hugo </item> <close/> & @ (x) ?");
    EXPECT_TRUE(stranger.rings());
}

TEST_F(WholePhones, NewPhoneBookEntryNamesTheCallerAndCanBeDialled)
{
    const whole_phone alice("101", {.name = "Alice"});
    const whole_phone bob("102");

    bob.press("menu");
    bob.choose("New entry");
    bob.type("Front desk");
    bob.press("enter");
    // Without this wait the digits could still reach the field for the name.
    ASSERT_TRUE(bob.shows("Number:"));
    bob.press("101 enter");
    ASSERT_TRUE(bob.shows("Saved"));

    miss_call(alice, bob);
    // The name in the phone book wins over the "Alice" that the caller sends.
    EXPECT_EQ(bob.calls("missed_call").at(0).name, "Front desk");

    bob.press("menu");
    bob.choose("Phone book");
    bob.choose("101 Front desk");
    EXPECT_TRUE(alice.rings());
}

TEST_F(WholePhones, KeysReachTheFarEndAsEventsOrAsSound)
{
    const whole_phone alice("101");
    const whole_phone bob("102", {.settings = {{"INBAND_DTMF", "1"}}});
    connect(alice, bob, "102");

    alice.press("117#");
    // The digits come in one by one, hence the wait for the whole string. Its repeated 1 has to
    // arrive as two events.
    EXPECT_TRUE(bob.comes_to([&] { return bob.gateway().event_digits() == "117#"; }));
    bob.press("908*");
    EXPECT_TRUE(alice.comes_to([&] { return alice.gateway().tone_digits() == "908*"; }));
}

TEST_F(WholePhones, BoardWithACodecRingsAndTalksOnItsLoudspeaker)
{
    const whole_phone alice("101");
    const whole_phone bob("102", {.options = {"--codec"}});

    alice.dial("102");
    ASSERT_TRUE(bob.rings());
    // Answers the call with the handset still down.
    bob.press("speaker");
    EXPECT_TRUE(talk(alice, bob));
    EXPECT_TRUE(bob.board_says("playing", ""));
    EXPECT_TRUE(bob.board_says("output", "speaker"));
}

TEST_F(WholePhones, FactoryResetForgetsSettingsAndReboots)
{
    const whole_phone phone("101", {.settings = {{"TITLE_ON_LCD", "Reception"}}});
    ASSERT_TRUE(phone.shows("Reception"));

    phone.lift();
    ASSERT_TRUE(phone.plays_tone("dial"));
    phone.press("*21130475");
    // The first start counts as 1, so 2 means a single reboot.
    ASSERT_TRUE(phone.board_says("boots", "2"));
    EXPECT_TRUE(phone.shows(" 101\n"));
}

TEST_F(WholePhones, SupervisorRestartsWhatEndsAndLeavesNothingBehind)
{
    whole_phone alice("101");
    const whole_phone bob("102");
    EXPECT_EQ(alice.starts("dolcan"), 1);

    // A new pvxui ends the dolcan of its own phone, and no other.
    ::kill(alice.pid("pvxui"), SIGKILL);
    ASSERT_TRUE(alice.board_says("starts.dolcan", "2"));
    // The new dolcan has to be registered again before alice can place a call.
    ASSERT_TRUE(alice.is_idle());
    connect(alice, bob, "102");
    EXPECT_EQ(bob.starts("dolcan"), 1);

    std::vector<pid_t> running;
    for (const char* part : {"gateway", "display", "web", "pvxui", "dolcan"})
        running.push_back(alice.pid(part));
    std::vector<pid_t> listed;
    // The /proc beneath alice's root has to name the five parts and nothing else, so a process
    // left over from before the restart would show up as an extra entry.
    for (const auto& entry : std::filesystem::directory_iterator(alice.root().path("/proc")))
        listed.push_back(to_int(entry.path().filename().string()));
    EXPECT_THAT(listed, UnorderedElementsAreArray(running));

    alice.supervisor().signal(SIGINT);
    EXPECT_EQ(alice.supervisor().wait(), 0);
    // These ids were collected while the parts ran, and are now looked up in the test's own /proc.
    for (const pid_t pid : running)
        EXPECT_FALSE(std::filesystem::exists(format("/proc/%d", pid)));
}

class WholePhoneAndBaresip : public Test {
protected:
    void expect_voice_both_ways()
    {
        ASSERT_TRUE(peer.await_event("CALL_ESTABLISHED"));
        phone.gateway().speak(1000);
        EXPECT_TRUE(phone.gateway().hears({baresip::tone_hz}));
        // The recording grows during the call, so each try reads it afresh until 1000 is the only
        // tone found.
        EXPECT_TRUE(
            wait_until([&] { return tones_in_wav(peer.recording(), 400ms) == tones{1000}; }));
    }

    private_network network;
    kamailio server;
    baresip peer{"200"};
    whole_phone phone{"101"};
};

TEST_F(WholePhoneAndBaresip, PhoneCallsThroughKamailio)
{
    phone.dial("200");
    expect_voice_both_ways();
    phone.hang_up();
    EXPECT_TRUE(peer.await_event("CALL_CLOSED"));
    EXPECT_TRUE(phone.is_idle());
    EXPECT_TRUE(phone.lists_call("call_out", "200"));
}

TEST_F(WholePhoneAndBaresip, PhoneIsCalledThroughKamailio)
{
    peer.command("dial", "sip:101@127.0.0.1");
    ASSERT_TRUE(phone.rings());
    EXPECT_TRUE(phone.shows("200"));
    phone.lift();
    expect_voice_both_ways();
    peer.command("hangup");
    // The far end has gone but the handset is still up, so the phone becomes idle only after
    // hang_up().
    EXPECT_TRUE(phone.plays_tone("busy"));
    phone.hang_up();
    EXPECT_TRUE(phone.is_idle());
    EXPECT_TRUE(phone.lists_call("call_in", "200"));
}

} // namespace
} // namespace pvx::test
