// Whatever fails around a phone, none of its programs dies or spins, and once the fault is over it
// registers and takes a call with no help.
#include "common/format.h"
#include "tests/system/support/lossy_relay.h"
#include "tests/system/support/private_network.h"
#include "tests/system/support/resources.h"
#include "tests/system/support/whole_phone.h"

#include <csignal>
#include <gmock/gmock.h>

namespace pvx::test {
namespace {

using namespace testing;

// Breaks one thing around Bob's phone, such as a part, the registrar or the network, and checks
// how calls fare during the fault and after it. Faults holds the server, the two phones and the
// steps of a call; KilledPart adds killing a part and bringing it back. rests() is mostly asked
// while something is away, when a part that lost its peer might retry without pause. Every test
// calls expect_recovery() once the fault is over, which makes a new call and checks that just the
// expected parts were started again.
constexpr std::array parts{"gateway", "display", "web", "pvxui", "dolcan"};

/// Waits for a second in which no running part of the phone is busy. The bound on processor time is
/// low because on a crowded machine even a spinning process gets only a small share.
AssertionResult rests(const whole_phone& phone)
{
    // This is 5% of one processor over the second measured below.
    constexpr auto most_cpu_time = 50ms;
    constexpr int most_wakeups = 300;

    std::string busy;
    const bool rested = wait_until([&] {
        const sim::report board = phone.board();
        std::vector<std::tuple<const char*, pid_t, std::chrono::nanoseconds, int>> before;
        // A part with no positive pid on the board is left out, so one that is down does not count
        // as busy.
        for (const char* part : parts) {
            if (const pid_t pid = to_int(board[format("pid.%s", part)]); pid > 0)
                before.emplace_back(part, pid, cpu_time(pid), wakeups(pid));
        }
        sleep_for(1s);
        busy.clear();
        for (const auto& [part, pid, time, count] : before) {
            const auto used = duration_cast<milliseconds>(cpu_time(pid) - time);
            if (const int woken = wakeups(pid) - count;
                used > most_cpu_time || woken > most_wakeups)
                busy += format("%s ran for %d ms and woke %d times. ", part, used.count(), woken);
        }
        return busy.empty();
    });
    return rested ? AssertionSuccess() : AssertionFailure() << busy;
}

AssertionResult believes_registered(const whole_phone& phone, bool expected)
{
    // With expected false, any value other than REGISTERED will do, an empty one too.
    return phone.comes_to([&] { return (phone.setting("GK_REG") == "REGISTERED") == expected; });
}

/// Alice calls Bob, whose phone is the one that suffers.
class Faults : public Test {
protected:
    void switch_on(const whole_phone_options& options = {})
    {
        alice.emplace("101", options);
        bob.emplace("102", options);
    }

    AssertionResult ring()
    {
        // Starting from idle keeps the remains of an earlier call from passing for this one. The
        // pointers avoid copying the phones into the list.
        for (const whole_phone* phone : {&*alice, &*bob}) {
            if (AssertionResult idle = phone->is_idle(); !idle)
                return idle;
        }
        alice->dial("102");
        return bob->rings();
    }

    AssertionResult connect()
    {
        if (AssertionResult ringing = ring(); !ringing)
            return ringing;
        bob->lift();
        return talk(*alice, *bob);
    }

    void hang_up_both()
    {
        bob->hang_up();
        alice->hang_up();
    }

    /// Alice's call ends with this tone, since Bob cannot take it.
    AssertionResult calls_in_vain(std::string_view tone)
    {
        if (AssertionResult idle = alice->is_idle(); !idle)
            return idle;
        alice->dial("102");
        AssertionResult heard = alice->plays_tone(tone);
        // Hanging up comes before the result is returned, so the next call can start from idle
        // even if the tone was not heard.
        alice->hang_up();
        return heard;
    }

    void expect_recovery(const arguments& restarted = {})
    {
        ASSERT_TRUE(connect());
        hang_up_both();
        EXPECT_TRUE(alice->is_idle());
        EXPECT_TRUE(bob->is_idle());
        EXPECT_TRUE(rests(*bob));
        for (const char* part : parts) {
            EXPECT_EQ(alice->starts(part), 1) << part;
            // Both sides are booleans. With pvxui and dolcan in restarted, those two must have
            // started more than once and the other three must not.
            EXPECT_EQ(bob->starts(part) > 1, Value(restarted, Contains(part))) << part;
        }
    }

    private_network network;
    // Optional, so that a test can choose when the server starts and end it with reset(). Declared
    // before the phones, it outlives them.
    std::optional<kamailio> server;
    std::optional<whole_phone> alice, bob;
};

struct victim {
    const char* part;
    arguments restarted;   // a new pvxui ends dolcan
    bool call_goes_on;     // once the part is back
    const char* tone_away; // for a caller while the part is away; none when nothing answers
};

class KilledPart : public Faults, public WithParamInterface<victim> {
protected:
    void SetUp() override
    {
        server.emplace();
        switch_on();
    }

    void kill_and_keep_down()
    {
        ::kill(bob->pid(part), SIGKILL);
        // SIGKILL leaves the part no chance to tidy up, and the stop is there to keep it away
        // until bring_back() starts it.
        bob->board("stop " + part);
    }

    void bring_back()
    {
        // The counts are read before the start. Read later, they could already include the new
        // start, and the wait for a higher one would be in vain.
        const sim::report before = bob->board();
        bob->board("start " + part);
        for (const std::string& name : GetParam().restarted) {
            const int starts = to_int(before["starts." + name]);
            ASSERT_TRUE(bob->comes_to([&] { return bob->starts(name) > starts; })) << name;
        }
    }

    const std::string part = GetParam().part;
};

TEST_P(KilledPart, ComesBackDuringTheCall)
{
    ASSERT_TRUE(connect());
    kill_and_keep_down();
    EXPECT_TRUE(rests(*bob));
    bring_back();
    if (GetParam().call_goes_on) {
        EXPECT_TRUE(bob->shows("CONNECT WITH:\n101"));
        EXPECT_TRUE(talk(*alice, *bob));
    }
    hang_up_both();
    expect_recovery(GetParam().restarted);
}

TEST_P(KilledPart, StaysAwayWhileCallsEndAndCome)
{
    ASSERT_TRUE(connect());
    kill_and_keep_down();
    hang_up_both();
    if (GetParam().tone_away) {
        EXPECT_TRUE(calls_in_vain(GetParam().tone_away));
    }
    EXPECT_TRUE(rests(*bob));
    bring_back();
    expect_recovery(GetParam().restarted);
}

// Five parts and two tests give ten runs, each named for its part.
INSTANTIATE_TEST_SUITE_P(Faults, KilledPart,
                         Values(victim{"gateway", {"gateway"}, false, "busy"},
                                victim{"display", {"display"}, true, "ring-back"},
                                victim{"web", {"web"}, true, "ring-back"},
                                victim{"pvxui", {"pvxui", "dolcan"}, false, nullptr},
                                victim{"dolcan", {"dolcan"}, false, nullptr}),
                         [](const auto& test) { return test.param.part; });

TEST_F(Faults, RegistrarDiesInACallAndForgetsEveryone)
{
    server.emplace();
    switch_on({.settings = {{"SIP_CONTACT0_EXPIRED", "6"}, {"NON_INVITE_TS_EXP", "3"}},
               .options = {"--", "--rereg-inval", "1"}});
    ASSERT_TRUE(connect());

    server.reset();
    EXPECT_TRUE(bob->comes_to([&] { return contains(bob->log("dolcan"), "register timedout"); }));
    // The voice runs between the two gateways and needs no server, so the call outlives it.
    EXPECT_TRUE(talk(*alice, *bob));
    hang_up_both();
    EXPECT_TRUE(believes_registered(*alice, false));
    EXPECT_TRUE(believes_registered(*bob, false));
    EXPECT_TRUE(rests(*bob));

    server.emplace();
    expect_recovery();
}

TEST_F(Faults, GatewayFreezes)
{
    server.emplace();
    switch_on();
    ASSERT_TRUE(connect());

    // A stopped process keeps its sockets open, so its peers meet silence, where a killed one
    // would give them a closed connection.
    const pid_t gateway = bob->pid("gateway");
    ::kill(gateway, SIGSTOP);
    EXPECT_TRUE(alice->gateway().hears({}));
    ::kill(gateway, SIGCONT);
    EXPECT_TRUE(talk(*alice, *bob));

    // This time call control wants something of it.
    ::kill(gateway, SIGSTOP);
    bob->hang_up();
    EXPECT_TRUE(alice->plays_tone("busy"));
    alice->hang_up();
    EXPECT_TRUE(calls_in_vain("busy"));
    EXPECT_TRUE(rests(*bob));
    ::kill(gateway, SIGCONT);
    expect_recovery();
}

TEST_F(Faults, UserInterfaceFreezes)
{
    server.emplace();
    switch_on();
    ASSERT_TRUE(connect());

    // Enough happens meanwhile to fill its socket.
    const pid_t pvxui = bob->pid("pvxui");
    ::kill(pvxui, SIGSTOP);
    EXPECT_TRUE(talk(*alice, *bob));
    hang_up_both();
    // Call control must go on ringing for new calls while pvxui reads nothing.
    for (int attempt = 0; attempt < 4; ++attempt)
        EXPECT_TRUE(calls_in_vain("ring-back"));
    EXPECT_TRUE(rests(*bob));
    ::kill(pvxui, SIGCONT);
    expect_recovery();
}

// --gtest_random_seed=N tries another run of luck.
TEST_F(Faults, NetworkDropsDoublesAndReorders)
{
    lossy_relay relay(GTEST_FLAG_GET(random_seed));
    server.emplace(arguments{"BEHIND_RELAY"});
    // Registration is not waited for here, as the relay between the phones and the server starts
    // only on the next line.
    switch_on({.settings = {{"RETRANSMIT_T1", "200"}}, .await_registration = false});
    relay.start();

    ASSERT_TRUE(ring());
    alice->hang_up();
    ASSERT_TRUE(bob->lists_call("missed_call", "101"));

    ASSERT_TRUE(connect());
    alice->press("hold");
    EXPECT_TRUE(bob->gateway().hears({}));
    alice->press("hold"); // perhaps while the first is still on its way
    EXPECT_TRUE(talk(*alice, *bob));
    bob->hang_up();
    EXPECT_TRUE(alice->plays_tone("busy"));
    alice->hang_up();

    relay.mend();
    expect_recovery();
    // The one missed call is the unanswered ring() above; a doubled or repeated INVITE must not
    // add another.
    EXPECT_THAT(bob->calls("missed_call"), SizeIs(1));
    // One is from the connect() above and one from expect_recovery().
    EXPECT_THAT(bob->calls("call_in"), SizeIs(2));
    // Without this, a relay that happened to disturb nothing would let the test pass.
    EXPECT_TRUE(relay.dropped > 0 && relay.doubled > 0 && relay.delayed > 0);
}

} // namespace
} // namespace pvx::test
