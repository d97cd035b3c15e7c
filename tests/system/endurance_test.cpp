// The real dolcan under a scanner's flood, and over many calls.
#include "common/console.h"
#include "tests/system/support/dolcan_phone.h"
#include "tests/system/support/private_network.h"
#include "tests/system/support/resources.h"
#include "tests/system/support/sip_driver.h"

#include <gmock/gmock.h>

namespace pvx::test {
namespace {

// Drives one dolcan on port 5100 from a SIP peer on 5060 and from its console side, then checks
// that it still works and what it costs in memory and descriptors. Endurance supplies the steps of
// a call, such as ring_phone() and call_from_phone(), which wait for the phone's reaction before
// the next step may begin. Flood sends requests from a second peer during a call. LongRun chains
// whole calls that leave the handset down, and compares readings taken at rest.
constexpr std::uint16_t phone_port = 5100;

// Members are built in order, so far_end exists before the phone starts and sends the REGISTER
// that SetUp() waits for.
struct Endurance : testing::Test {
    void SetUp() override
    {
        far_end.await_request("REGISTER");
        ASSERT_TRUE(phone.await_ready());
    }

    void expect(std::string_view message)
    {
        // Throwing, unlike a fatal assertion, also leaves the helpers that called this, so a call
        // that went wrong is not carried on.
        if (const auto result = phone.await(message); !result)
            throw std::runtime_error(result.message());
    }

    sip_text ring_phone()
    {
        sip_text invite = far_end.invite("100");
        EXPECT_EQ(far_end.await_answer(invite, 180).status(), 180);
        expect("rg");
        return invite;
    }

    /// Gives the phone's 200.
    sip_text answered_call()
    {
        const sip_text invite = ring_phone();
        phone.send("hd");
        return far_end.await_answer(invite);
    }

    sip_text call_from_phone()
    {
        phone.send("hd");
        phone.dial("900");
        return far_end.await_request("INVITE");
    }

    void expect_success(const sip_text& request)
    {
        EXPECT_EQ(far_end.await_answer(request).status(), 200) << request;
    }

    void put_handset_down()
    {
        phone.send("hu");
        expect("idle");
    }

    private_network network;
    sip_driver far_end{5060, phone_port};
    dolcan_phone phone{"100", phone_port, {.options = {"--nowait", "--obddtmf", "2"}}};
};

struct flood {
    const char* method;
    const char* user;
};

// PrintToStringParamName() builds the test names from this, hence the underscore, as in
// INVITE_unknown.
std::ostream& operator<<(std::ostream& out, const flood& kind)
{
    return out << kind.method << '_' << kind.user;
}

struct Flood : Endurance, testing::WithParamInterface<flood> {};

TEST_P(Flood, LeavesTheCallUpMemoryBoundedAndThePhoneRinging)
{
    constexpr int per_second = 2000;
    const sip_text call = answered_call();

    // A port of its own keeps the answers to the flood apart from those to far_end.
    sip_driver scanner(5999, phone_port);
    const instant start = monotonic_now();
    for (int sent = 0; sent < 10 * per_second; ++sent) {
        // Request number 500 is due 250 ms after the start. A sender that has fallen behind does
        // not sleep and so catches up, which keeps the rate over the 10 s.
        sleep_for(std::max(start + sent * duration(1s) / per_second - monotonic_now(), 0us));
        scanner.request(GetParam().method, GetParam().user, {.body = sip_driver::sdp()});
    }
    const instant end = monotonic_now();

    EXPECT_THAT(phone.gateway.channels(), testing::ElementsAre(testing::StartsWith("on ")));
    expect_success(far_end.request_in(call, "BYE"));
    put_handset_down();
    ring_phone();
    const auto until_ringing = duration_cast<milliseconds>(monotonic_now() - end);
    const int peak = peak_resident_kib(phone.program.pid());
    print("rang %d ms after the flood; peak %d KiB resident\n", until_ringing.count(), peak);
    EXPECT_LT(until_ringing, 1s);
    EXPECT_TRUE(!memory_is_measurable || peak < 16 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Scanner, Flood,
                         testing::Values(flood{"OPTIONS", "100"}, flood{"INVITE", "100"},
                                         flood{"INVITE", "unknown"}),
                         testing::PrintToStringParamName());

struct LongRun : Endurance {
    void held_by_the_caller_who_hangs_up()
    {
        sip_text answer = answered_call();
        // The first offer, with no real address, puts the call on hold and the second resumes it.
        // Each answer replaces the last as the base for the next request in the dialog.
        for (const std::string& offer : {audio_sdp({ipv4_any, 9}), sip_driver::sdp()})
            answer = far_end.await_answer(far_end.request_in(answer, "INVITE", {.body = offer}));
        expect_success(far_end.request_in(answer, "BYE"));
        put_handset_down();
    }

    void answered_with_a_key_and_hung_up()
    {
        answered_call();
        phone.dial("5");
        far_end.await_request("INFO");
        put_handset_down();
        far_end.await_request("BYE");
    }

    void missed()
    {
        const sip_text invite = ring_phone();
        far_end.cancel(invite);
        EXPECT_EQ(far_end.await_answer(invite).status(), 487);
        expect("idle");
    }

    void placed_and_ended_by_the_callee()
    {
        const sip_text invite = call_from_phone();
        far_end.respond(invite, 180);
        far_end.respond(invite, 200, {.body = sip_driver::sdp()});
        far_end.await_request("ACK");
        expect_success(far_end.hang_up(invite));
        put_handset_down();
    }

    void placed_and_busy()
    {
        far_end.respond(call_from_phone(), 486);
        far_end.await_request("ACK");
        put_handset_down();
    }

    void placed_and_given_up()
    {
        const sip_text invite = call_from_phone();
        far_end.respond(invite, 180);
        // SIP allows a CANCEL only after a provisional answer, so the handset stays up until the
        // phone has reported that it is waiting on the far end.
        expect("wt");
        put_handset_down();
        far_end.await_request("CANCEL");
        far_end.respond(invite, 487);
        far_end.await_request("ACK");
    }

    void run_calls(int count)
    {
        constexpr void (LongRun::*kinds[])() = {&LongRun::held_by_the_caller_who_hangs_up,
                                                &LongRun::answered_with_a_key_and_hung_up,
                                                &LongRun::missed,
                                                &LongRun::placed_and_ended_by_the_callee,
                                                &LongRun::placed_and_busy,
                                                &LongRun::placed_and_given_up};
        // The kinds take turns: there are six, so i = 6 runs the first again. A failure ends the
        // loop, since the next call would start from an unknown state.
        for (int i = 0; i < count && !HasFailure(); ++i)
            (this->*kinds[i % std::size(kinds)])();
    }

    /// The longest SIP timer runs for 32 s, and nothing tells the outside when it has.
    int resident_kib_at_rest()
    {
        sleep_for(34s);
        return resident_kib(phone.program.pid());
    }
};

// PVX_LONG_RUN_CALLS=10000 makes it the full run.
TEST_F(LongRun, LeavesNoDescriptorSessionOrMemoryBehind)
{
    const int asked = to_int(text_of(std::getenv("PVX_LONG_RUN_CALLS")));
    const int calls = asked > 0 ? asked : 1000;
    // For 1000 calls the two stretches are 500 and 500, for 10000 they are 1000 and 9000. The
    // first lets one-time allocations happen before the early reading.
    const int first_calls = std::min(calls / 2, 1000);
    const int descriptors = open_descriptors(phone.program.pid());

    run_calls(first_calls);
    const int early = memory_is_measurable ? resident_kib_at_rest() : 0;
    run_calls(calls - first_calls);
    const int late = memory_is_measurable ? resident_kib_at_rest() : 0;

    print("%d KiB resident after %d calls, %d KiB after %d\n", early, first_calls, late, calls);
    // Over 9000 calls, 256 KiB is about 29 bytes a call, so even a small leak in each would show.
    EXPECT_LE(late - early, 256);
    EXPECT_TRUE(phone.await_no_session());
    // The count from before the first call must come back exactly, once await_no_session() has
    // seen the sessions go.
    EXPECT_EQ(open_descriptors(phone.program.pid()), descriptors);
}

} // namespace
} // namespace pvx::test
