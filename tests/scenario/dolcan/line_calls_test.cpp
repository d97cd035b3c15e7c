// One line and the calls that it rings for, holds, swaps and joins in a conference.
#include "tests/scenario/dolcan/support/call_checks.h"

namespace pvx::test {
namespace {

using enum dolcan::line_state;

using LineCalls = Scenario;

// Three callers meet three ends: the user's hang-up gives 486, "DND" gives 480, and 180 s of
// ringing give 408.
TEST_F(LineCalls, RingingCallIsRefusedByHandsetKeyOrTime)
{
    start();
    const peer_call busy = peer.invite();
    ui.hang_up();
    const peer_call undisturbed = peer.invite();
    ui.send("DND");
    // This gap shows that the ringing time counts from a call's own INVITE. A timer left over from
    // the call before would fire 80 s into the next one.
    clock.advance(100s);
    const peer_call unanswered = peer.invite();
    // One second short of the limit the call must still be open; the next second brings the 408.
    clock.advance(179s);
    EXPECT_EQ(unanswered.final_status(), 0);
    // Drops the records of the first two calls, so that the one found below belongs to the call
    // that timed out.
    ui.clear();
    clock.advance(1s);

    EXPECT_EQ(busy.final_status(), 486);
    EXPECT_EQ(undisturbed.final_status(), 480);
    EXPECT_EQ(unanswered.final_status(), 408);
    EXPECT_THAT(ui.messages(), Contains(R"(CDR I 200 "Bob" 0 0)"));
}

TEST_F(LineCalls, EarlyMediaIsHeardUntilTheCallHasRungTooLong)
{
    // Seconds that an outgoing call may go unanswered. Early media does not stop the count: the
    // voice is connected, and the call is still cancelled at 20 s.
    store["CALLEE_UNANSWER_EXP"] = "20";
    start();
    peer_call call = place_call();
    call.progress();
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(call.rtp()));
    ui.clear();
    clock.advance(20s);
    EXPECT_TRUE(call.has("CANCEL"));
    // Start and duration are both 0 in the record because the call was never answered, although
    // its early media was heard.
    EXPECT_THAT(ui.messages(), ElementsAre("bz", "display CALL END", R"(CDR O 200 "" 0 0)"));
}

// With this option the phone plays its own tone: progress brings "wt" and no voice path, which is
// opened only by the answer. Without it, as in the test above, the same progress connects the
// voice at once.
TEST_F(LineCalls, LocalRingBackLastsUntilTheAnswer)
{
    start({"--vrb"});
    peer_call call = place_call();
    call.progress();
    EXPECT_EQ(ui.messages().back(), "wt");
    EXPECT_THAT(voice_goes_to(gateway), IsEmpty());
    call.answer();
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(call.rtp()));
}

// No other call is there to swap to, so the flash cancels the one being dialled and leaves the
// line ready for a new number.
TEST_F(LineCalls, FlashGivesUpAnUnansweredCallForDialTone)
{
    start();
    peer_call call = place_call();
    call.ring();
    ui.send("hf");
    EXPECT_TRUE(call.has("CANCEL"));
    EXPECT_EQ(ui.messages().back(), "dl");
    EXPECT_EQ(line().state, dial);
}

TEST_F(LineCalls, CallThatEndsOnHoldBeforeItWasEverConnectedLastedNoTime)
{
    start();
    peer_call call = place_call();
    call.respond(200, {.body = audio_sdp({ipv4_any, 4000})});
    ui.hang_up();
    EXPECT_EQ(ui.messages().back(), R"(CDR O 200 "" 0 0)");
}

TEST_F(LineCalls, OptionsLetALineFallIdleRingOverItsDialToneAndDialThePoundKey)
{
    start({"--auto-idle=3000", "--user-type=2", "--pkey"});
    connect_incoming().bye();
    // The option counts in milliseconds: at 2999 the line still shows the ended call, and at 3000
    // it is idle.
    clock.advance(2999ms);
    EXPECT_EQ(line().state, call_end);
    clock.advance(1ms);
    EXPECT_EQ(line().state, idle);

    // The lifted handset puts the line at its dial tone, and the new call has to ring there all
    // the same instead of being refused as busy.
    ui.lift();
    ui.clear();
    peer.invite().cancel();
    EXPECT_THAT(ui.messages(), IsSupersetOf({"ci(200,Bob)", "rg1"}));

    // Here the pound key is a digit like the others, so the whole of "#21#" is shown as the
    // number.
    place_call("#21#");
    EXPECT_EQ(ui.messages().back(), "display CONNECTING #21#");
}

TEST_F(LineCalls, HoldKeyHoldsAndResumes)
{
    start();
    peer_call call = connect_incoming();
    ui.send(":hold");
    EXPECT_THAT(ui.take(), ElementsAre("LED:ON", "display HOLDING", "ss"));
    // The far end learns of the hold from a re-INVITE whose session description has the address
    // 0.0.0.0.
    EXPECT_THAT(call.take("re-INVITE").body(), HasSubstr("c=IN IP4 0.0.0.0"));
    EXPECT_THAT(voice_goes_to(gateway), IsEmpty());

    // The time on hold belongs to the call: after these 5 s the callstate on resuming says 5 and
    // does not start again at 0.
    clock.advance(5s);
    ui.send(":hold");
    EXPECT_THAT(ui.take(), ElementsAre("ss", "callstate 200,Bob,5", "SCRI", "LED:OFF"));
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(call.rtp()));
}

// The first flash answers the waiting call and puts the other aside; the second brings the first
// one back. As there is a call to go to each time, "dl" must never appear.
TEST_F(LineCalls, FlashAnswersAWaitingCallAndThenSwapsWithoutDialTone)
{
    start();
    const peer_call first = connect_outgoing("300");
    const peer_call second = peer.invite();
    EXPECT_THAT(ui.take(), Contains("SCRI 200 pending"));

    ui.send("hf");
    EXPECT_EQ(second.final_status(), 200);
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(second.rtp()));
    ui.send("hf");
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(first.rtp()));
    EXPECT_THAT(ui.messages(), Not(Contains("dl")));
}

TEST_F(LineCalls, KeysGoAsTheCallInProgressAsksAcrossASwap)
{
    start();
    peer_call first = place_call("300");
    // The Accept header of the answer asks for keys out of band. The second caller sends no such
    // header, so the setting has to go to 0 with that call and back to 1 when the first one
    // returns.
    first.respond(200, {{"Accept: application/sdp, application/dtmf-relay"}, first.sdp()});
    peer.invite();
    ui.clear();
    ui.send("hf");
    EXPECT_THAT(ui.take(), Contains("T_OB_DTMF 0"));
    ui.send("hf");
    EXPECT_THAT(ui.take(), Contains("T_OB_DTMF 1"));
}

// The digit picks one of the line's own numbers, here 3 for "103", and takes the call that came in
// for it. The call for "102" came earlier and goes on waiting, and the one in progress becomes
// pending.
TEST_F(LineCalls, FlashWithADigitTakesTheCallOfThatNumber)
{
    store["SIP_CONTACT0_DIAL_DIGITS_2"] = "102";
    store["SIP_CONTACT0_DIAL_DIGITS_3"] = "103";
    start({"--syscfg", "--mul-num", "--pending-lbc"});
    const peer_call first = connect_incoming("101");
    peer.invite("102");
    const peer_call third = peer.invite("103");

    ui.send("hf4"); // there is no such number
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(first.rtp()));
    ui.clear();
    ui.send("hf3");
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(third.rtp()));
    EXPECT_THAT(ui.messages(),
                IsSupersetOf({"LINE2 INCOMING 200", "LINE1 PENDING 200", "LINE3 USED 200"}));
}

// Number 3 exists but nobody has called it. The caller waiting on "102" must not be taken in its
// place, so the user gets a dial tone.
TEST_F(LineCalls, FlashToANumberWithNoCallToTakeGivesDialTone)
{
    store["SIP_CONTACT0_DIAL_DIGITS_2"] = "102";
    store["SIP_CONTACT0_DIAL_DIGITS_3"] = "103";
    start({"--syscfg", "--mul-num", "--pending-lbc"});
    connect_incoming("101");
    peer.invite("102");
    ui.send("hf3");
    EXPECT_THAT(ui.messages(), Contains("dl"));
}

// Both calls are on hold when the far end of the second hangs up. The record names 400 alone, and
// a flash still finds the call to 300.
TEST_F(LineCalls, WhileHoldingOnlyTheCallThatTheFarEndHasEndedIsEnded)
{
    start();
    peer_call held = connect_outgoing("300");
    ui.send("hf");
    ui.dial("400");
    peer_call second = peer.take_call();
    second.answer();
    ui.send(":hold");

    ui.clear();
    second.bye();
    EXPECT_THAT(ui.messages(), ElementsAre("bz", "display CALL END", StartsWith("CDR O 400 ")));
    ui.send("hf");
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(held.rtp()));
}

/// However the line comes free, a caller who has been waiting rings it like a new one, in each
/// operating mode that lets a caller wait.
class WaitingCall : public Scenario, public testing::WithParamInterface<const char*> {};

TEST_P(WaitingCall, RingsOnceTheLineIsFreeAndIsAnsweredByLiftingTheHandset)
{
    start({"--mode", GetParam(), "--auto-idle=3000"});
    const struct {
        const char* way;
        // The call is passed in because each round makes a new one; the rest of the rig is reached
        // through the capture.
        std::function<void(peer_call&)> free_line;
    } ways[] = {
        {"user hangs up", [&](peer_call&) { ui.hang_up(); }},
        {"far end, then the user",
         [&](peer_call& first) {
             first.bye();
             ui.hang_up();
         }},
        {"far end, then the time",
         [&](peer_call& first) {
             first.bye();
             clock.advance(3s);
         }},
    };
    for (const auto& [way, free_line] : ways) {
        SCOPED_TRACE(way);
        peer_call first = connect_outgoing("300");
        const peer_call waiting = peer.invite();
        EXPECT_THAT(ui.take(), Contains("SCRI 200 pending"));

        free_line(first);
        // An empty "SCRI" first takes away the note of a pending caller, then the same call is
        // announced and rung like a new one.
        EXPECT_THAT(ui.take(), IsSupersetOf({"SCRI", "ci(200,Bob)", "rg1"}));
        EXPECT_EQ(line().state, ringing);
        ui.lift();
        EXPECT_EQ(waiting.final_status(), 200);
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(waiting.rtp()));
        // Leaves the line free for the next way, which starts again with a call to 300.
        ui.hang_up();
    }
}

INSTANTIATE_TEST_SUITE_P(EachModeWithCallWaiting, WaitingCall,
                         testing::Values("0", "1", "2", "3", "4"));

constexpr const char* keys_as_info = "Accept: application/sdp, application/dtmf-relay";

// Returns the call so that a way out can go on with it at once, for example with bye().
peer_call answer_asking_for_keys(peer_call c)
{
    c.respond(200, {{keys_as_info}, c.sdp()});
    return c;
}

/// One way for the call in progress, whose peer asked for keys out of band, to leave the line.
struct way_out {
    const char* name;
    // A plain function pointer is enough, as the ways capture nothing and get the rig as argument;
    // this also lets the table be constexpr.
    void (*leave)(dolcan_rig&);
};

constexpr way_out ways_out[] = {
    {"Held",
     [](dolcan_rig& rig) {
         answer_asking_for_keys(rig.place_call("300"));
         rig.ui.send(":hold");
     }},
    {"EndedByTheFarEnd",
     [](dolcan_rig& rig) { answer_asking_for_keys(rig.place_call("300")).bye(); }},
    {"HungUp",
     [](dolcan_rig& rig) {
         answer_asking_for_keys(rig.place_call("300"));
         rig.ui.hang_up();
     }},
    {"GivenUpByItsCaller",
     [](dolcan_rig& rig) { rig.peer.invite("101", {{keys_as_info}}).cancel(); }},
    {"HandedToATransfer",
     [](dolcan_rig& rig) {
         rig.connect_incoming();
         rig.ui.send(":transfer");
         rig.ui.dial("300");
         rig.clock.advance(2s);
         answer_asking_for_keys(rig.peer.take_call());
         rig.ui.hang_up();
     }},
};

/// The user interface sends keys as the call in progress asks, and in the voice when there is
/// none: what the line has told it follows that call out, however it goes.
class CallAskingForKeys : public Scenario, public testing::WithParamInterface<way_out> {};

TEST_P(CallAskingForKeys, TakesTheirWayAlongWhenItLeavesTheLine)
{
    start();
    GetParam().leave(*this);
    // Takes all that was said since the start, because what counts is the last setting and not the
    // number of times it was sent.
    std::vector<std::string> told = ui.take();
    std::erase_if(told, [](const std::string& text) { return !text.starts_with("T_OB_DTMF"); });
    // Without this check a line that never passed on the peer's wish would pass the test. It also
    // makes sure that the list is not empty before back() is read.
    ASSERT_THAT(told, Contains("T_OB_DTMF 1"));
    EXPECT_EQ(told.back(), "T_OB_DTMF 0");
}

INSTANTIATE_TEST_SUITE_P(EachWay, CallAskingForKeys, testing::ValuesIn(ways_out),
                         [](const auto& each) { return std::string(each.param.name); });

// A call that began as a waiting one has the same 180 s limit as one that rang from the start, and
// it leaves the same record of a missed call.
TEST_F(LineCalls, WaitingCallThatRingsOnceTheLineIsFreeIsRefusedInTime)
{
    start();
    connect_outgoing("300");
    const peer_call waiting = peer.invite();
    ui.hang_up();
    clock.advance(179s);
    EXPECT_EQ(waiting.final_status(), 0);
    clock.advance(1s);
    EXPECT_EQ(waiting.final_status(), 408);
    EXPECT_THAT(ui.messages(), Contains(R"(CDR I 200 "Bob" 0 0)"));
}

TEST_F(LineCalls, CallerWhoWaitsAfterTheFarEndHasHungUpOrRefusedIsShownUntilTheHandsetIsDown)
{
    // `arrives` is compared in full and in order, `gives_up` only as a part of what is sent. The
    // last entry repeats the default dialect for a line whose call was refused and not hung up.
    const struct {
        options dialect;
        dolcan::line_state ended; // by the far end's hang-up, or by its refusal
        std::vector<std::string> arrives, gives_up;
    } dialects[] = {
        {{},
         call_end,
         {"SCRI 200 pending", "LED:ON"},
         {"SCRI", "LED:OFF", R"(CDR I 200 "Bob" 0 0)"}},
        {{"--newui"},
         call_end,
         {"STATE CCP/1.0\nphone-state: CALL-END\npending: 200\n\n\n"},
         {"STATE CCP/1.0\nphone-state: CALL-END\npending: \n\n\n"}},
        {{},
         remote_busy,
         {"SCRI 200 pending", "LED:ON"},
         {"SCRI", "LED:OFF", R"(CDR I 200 "Bob" 0 0)"}},
    };
    for (const auto& [dialect, ended, arrives, gives_up] : dialects) {
        SCOPED_TRACE(testing::PrintToString(dialect) +
                     (ended == call_end ? " hung up" : " refused"));
        start(dialect);
        // The expected state also chooses how to reach it: a connected call that the far end ends,
        // or a 486 to the call being dialled.
        if (ended == call_end)
            connect_outgoing("300").bye();
        else
            place_call("300").respond(486);
        EXPECT_EQ(line().state, ended);
        ui.clear();
        peer_call waiting = peer.invite();
        EXPECT_THAT(ui.take(), testing::ElementsAreArray(arrives));
        waiting.cancel();
        EXPECT_THAT(ui.take(), IsSupersetOf(gives_up));

        // The caller who gave up must leave nothing behind: the next one waits in the same way and
        // rings as soon as the handset is down.
        const peer_call next = peer.invite();
        ui.hang_up();
        EXPECT_EQ(line().state, ringing);
        ui.lift();
        EXPECT_EQ(next.final_status(), 200);
        ui.hang_up();
    }
}

// The cancelled call is the waiting one, so the line has to stay in holding; the hold key then
// brings back the call to 300.
TEST_F(LineCalls, WaitingCallerWhoGivesUpDoesNotEndTheHeldCall)
{
    start();
    const peer_call held = connect_outgoing("300");
    peer_call waiting = peer.invite();
    ui.send(":hold");
    waiting.cancel();
    EXPECT_EQ(line().state, holding);
    ui.send(":hold");
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(held.rtp()));
}

// Without a held call the key does nothing at all. With one it wakes the line even after the
// handset was put down, since hanging up on a held call does not end it.
TEST_F(LineCalls, RetrieveKeyWakesAnIdleLineOnlyForAHeldCall)
{
    start();
    ui.send(":retrieve");
    EXPECT_THAT(ui.messages(), IsEmpty());
    EXPECT_EQ(line().state, idle);

    const peer_call call = connect_incoming();
    ui.send(":hold");
    ui.hang_up();
    ui.send(":retrieve");
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(call.rtp()));
}

TEST_F(LineCalls, HandedBackCallIsTakenWithAToneOrEndedWithBye)
{
    start();
    peer_call call = connect_incoming();
    // Holds the call, puts the handset down and lets the far end resume, which makes the phone ask
    // the user to pick up.
    const auto hand_back = [&] {
        ui.send(":hold");
        ui.hang_up();
        ui.clear();
        call.resume();
    };
    hand_back();
    EXPECT_THAT(ui.messages(), ElementsAre("SCRI PICK UP TO RECONNECT 200", "lchold"));
    ui.lift();
    // The tone comes a moment after the handset is lifted, so the clock has to move before it can
    // be the last message.
    clock.advance(500ms);
    EXPECT_EQ(ui.messages().back(), "tonef5");
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(call.rtp()));

    // The same start with the other choice: hanging up instead of lifting turns the call down for
    // good.
    hand_back();
    ui.hang_up();
    EXPECT_TRUE(call.has("BYE"));
}

// The 486 starts the wait after which a failed call leaves the line. Going back to the held call
// must drop that wait, or it would end whichever call is there when it runs out.
TEST_F(LineCalls, TimerOfAFailedCallDoesNotCutOffALaterOne)
{
    start();
    connect_incoming();
    ui.send("hf");
    ui.dial("300");
    peer.take_call().respond(486);
    ui.send(":retrieve");
    ui.hang_up();

    const peer_call later = peer.invite();
    // Longer than the half minute that a refused call stays on the line, and well below the 180 s
    // after which ringing ends by itself.
    clock.advance(60s);
    EXPECT_EQ(later.final_status(), 0);
}

TEST_F(LineCalls, HeldCallThatHasLostItsGatewayIsEndedWhenTheUserWantsItBack)
{
    start();
    const peer_call call = connect_incoming();
    ui.send(":hold");
    gateway.vanish();
    gateway.come_back();
    // Gives the line time to find the gateway again. The new connection knows nothing of the held
    // call, so resuming cannot bring its voice back and the call ends with BYE.
    clock.advance(1s);
    ui.send(":hold");
    EXPECT_TRUE(call.has("BYE"));

    // The loss must not outlast the call: the next one gets its voice from the returned gateway.
    ui.hang_up();
    const peer_call next = connect_incoming();
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(next.rtp()));
}

TEST_F(LineCalls, ConferenceFallsBackToWhicheverPartyStays)
{
    start();
    // Run once for each party that may leave. If the dialled one goes, the callstate names 200; if
    // the caller goes, it names 300. In both cases the one who stayed gets the BYE when the user
    // hangs up.
    for (const bool first_leaves : {true, false}) {
        peer_call first = connect_outgoing("300");
        peer_call second = peer.invite();
        ui.send(":conf"); // not with a call that is still waiting
        EXPECT_EQ(line().state, connected);
        ui.send("hf");
        ui.send(":conf");
        EXPECT_EQ(ui.messages().back(), "CONF(200,300)");
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(first.rtp(), second.rtp()));

        (first_leaves ? first : second).bye();
        EXPECT_EQ(ui.messages().back(), first_leaves ? "callstate 200,,0" : "callstate 300,,0");
        ui.hang_up();
        EXPECT_TRUE((first_leaves ? second : first).has("BYE"));
    }
}

TEST_F(LineCalls, CallThatReplacesTheCurrentOneOfAConferenceTakesItsPartThere)
{
    start();
    const peer_call first = connect_outgoing("300");
    const peer_call second = peer.invite();
    ui.send("hf"); // the waiting call becomes the current one
    ui.send(":conf");

    // The new INVITE names the second call in Replaces. It is answered at once without ringing,
    // and the replaced call gets a BYE while the conference goes on.
    peer_call replacing = peer.invite("101", {{"Replaces: " + second.replaces()}});
    EXPECT_EQ(replacing.final_status(), 200);
    EXPECT_TRUE(second.has("BYE"));
    EXPECT_EQ(line().state, local_conf);
    // The order of the two voice targets is left open, because only membership in the conference
    // matters here.
    EXPECT_THAT(voice_goes_to(gateway),
                testing::UnorderedElementsAre(first.rtp(), replacing.rtp()));

    replacing.bye();
    EXPECT_EQ(line().state, connected);
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(first.rtp()));
}

TEST_F(LineCalls, LeavingAConferenceEndsAndRecordsBothCalls)
{
    start();
    const peer_call first = connect_outgoing("300");
    const peer_call second = peer.invite();
    ui.send("hf");
    ui.send(":conf");
    ui.clear();
    ui.hang_up();
    // The current call is the one that the flash took, so its record comes before the line goes
    // idle; that of the other party follows after.
    EXPECT_THAT(ui.messages(), ElementsAre(StartsWith("CDR I 200 "), "idle", "SCRI", "LED:OFF",
                                           StartsWith("CDR O 300 ")));
    EXPECT_TRUE(first.has("BYE") && second.has("BYE"));
}

TEST_F(LineCalls, DispatchDecidesAboutTheWaitingCall)
{
    // What one command does to the two calls. A waiting_status of 0 means that nothing has been
    // decided and the caller still waits.
    struct outcome {
        const char* command;
        int waiting_status;
        bool current_ends;
        bool waiting_is_heard;
    };
    start({"--dispatch"});
    // DISPATCH 1 and 5 both answer the waiting caller and keep the current call; they differ in
    // who is heard afterwards. DISPATCH 4 answers as well but ends the current call.
    for (const outcome expected : {outcome{"DISPATCH 1", 200, false, false},
                                   {"DISPATCH 2", 486, false, false},
                                   {"DISPATCH 3", 0, false, false},
                                   {"DISPATCH 4", 200, true, true},
                                   {"DISPATCH 5", 200, false, true}}) {
        SCOPED_TRACE(expected.command);
        const peer_call current = connect_outgoing();
        // Must not be remembered for the caller who comes next: after it the current call has to
        // be there still for that caller to wait behind.
        ui.send(expected.command); // nobody is waiting yet
        const peer_call waiting = peer.invite();
        ui.send(expected.command);

        EXPECT_EQ(waiting.final_status(), expected.waiting_status);
        EXPECT_EQ(current.ended(), expected.current_ends);
        EXPECT_THAT(voice_goes_to(gateway),
                    ElementsAre((expected.waiting_is_heard ? waiting : current).rtp()));
        // The far ends go first. After DISPATCH 3 a caller is still waiting and would otherwise
        // ring the line as soon as the user hangs up, spoiling the next round.
        peer.end_calls();
        ui.hang_up();
    }
}

} // namespace
} // namespace pvx::test
