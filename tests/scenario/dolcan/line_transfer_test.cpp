// The transfer key, and what each operating mode changes.
#include "tests/scenario/dolcan/support/call_checks.h"

namespace pvx::test {
namespace {

using enum dolcan::line_state;

// Mode tests below share this fixture under the name Modes. The two matchers tell transfers apart
// by the Refer-To alone: a blind one names the target without Replaces, an attended one also
// carries the tag of the call that is to be replaced.
class LineTransfer : public Scenario {
protected:
    /// Holds the current call with the key, dials, and waits until the number is called.
    peer_call consult(std::string_view number, std::string_view key = ":transfer")
    {
        ui.send(key);
        ui.dial(number);
        // Two seconds after the last digit the number is called, so take_call() finds an INVITE
        // only once this time has passed. Tests that need the target not yet called dial by
        // themselves and stay below it.
        clock.advance(2s);
        return peer.take_call();
    }

    static std::string referred_to(peer_call& call)
    {
        return call.take("REFER").header("Refer-To");
    }

    static auto blindly_to(const std::string& number)
    {
        // Both ends of the number are pinned: "sip:" before it rejects a mark that was left in, as
        // in "sip:_300@", and '@' after it rejects further digits, as in "sip:3005@".
        return testing::AllOf(HasSubstr("sip:" + number + '@'), Not(HasSubstr("Replaces")));
    }

    static auto replacing(const std::string& number, const peer_call& call)
    {
        // Replaces travels inside the URI as an escaped header, so its '=' appears as %3D. The
        // call given here is the one to be replaced, not the one that receives the REFER.
        return testing::AllOf(HasSubstr("sip:" + number + '@'),
                              HasSubstr("to-tag%3D" + call.peer_tag()));
    }
};

TEST_F(LineTransfer, HangingUpWithinTwoSecondsTransfersWithoutCallingTheTarget)
{
    start();
    peer_call party = connect_incoming();
    ui.send(":transfer");
    ui.dial("300#");
    EXPECT_THAT(ui.take(), ElementsAre("LED:ON", "dial", "dl", "ss", "display HANGUP FOR BLNDXFR"));
    // This stops 100 ms short of the two seconds, so the number is complete but not yet called;
    // the '#' after 300 does not place the call early either.
    clock.advance(1900ms);
    ui.hang_up();
    // An INVITE that was still pending at the hang-up would go out during this second and be
    // caught by the last check.
    clock.advance(1s);
    EXPECT_THAT(referred_to(party), blindly_to("300"));
    EXPECT_FALSE(peer.has("INVITE"));
}

TEST_F(LineTransfer, MarkOfAHiddenCallerIsNoPartOfTheTarget)
{
    start();
    peer_call party = connect_incoming();
    ui.send(":transfer");
    ui.dial("_300");
    // No time passes after dialling, so the '_' has to be dropped on the way to the REFER itself,
    // without a call to 300 ever being placed.
    ui.hang_up();
    EXPECT_THAT(referred_to(party), blindly_to("300"));
}

TEST_F(LineTransfer, HangingUpBeforeTheAnswerCancelsAndTransfersBlind)
{
    start();
    peer_call party = connect_incoming();
    peer_call target = consult("300");
    target.progress();
    // A key pressed while the target rings must not be added to its number: the REFER still names
    // 300, not 3005.
    ui.send("5");
    ui.hang_up();
    EXPECT_TRUE(target.has("CANCEL"));
    EXPECT_THAT(referred_to(party), blindly_to("300"));
}

/// Whether the user goes back to the party, transfers blind or flashes for dial tone, the CANCEL
/// of the call to the target waits for an answer to its INVITE.
TEST_F(LineTransfer, CallToTheTargetGivenUpBeforeAnyAnswerIsCancelledOnlyOnceOneComes)
{
    for (const std::string_view give_up : {":transfer", "hu", "hf"}) {
        start();
        connect_incoming();
        peer_call target = consult("300");
        ui.send(give_up);
        EXPECT_FALSE(target.has("CANCEL"));
        // Even a bare 100 is answer enough to let the waiting CANCEL go. The check just before it
        // shows that giving up alone sends none.
        target.respond(100);
        EXPECT_TRUE(target.has("CANCEL"));
    }
}

TEST_F(LineTransfer, TargetIsTheNumberThatThisConsultationCallWasPlacedTo)
{
    start();
    peer_call party = connect_incoming();
    // The busy 300 leaves a failed consultation behind. The second one must replace its number, or
    // the REFER at the end would still name 300.
    consult("300").respond(486);
    ui.send(":transfer"); // back to the party
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(party.rtp()));

    // Both marks around the number vanish from the target: "_400#" is referred to as 400. The 5
    // sent after the answer is a key for the conversation and does not extend it to 4005.
    peer_call target = consult("_400#");
    target.answer();
    ui.send("5");
    ui.hang_up();
    EXPECT_THAT(referred_to(party), replacing("400", target));
}

TEST_F(LineTransfer, TargetOfARedirectedConsultationCallIsWhereThatHasLed)
{
    start();
    peer_call party = connect_incoming();
    // The Contact points back at the same peer under another number, so the phone's next INVITE
    // arrives here too. The REFER has to name 400, where the answered call is, and not the dialled
    // 300.
    consult("300").respond(302, {{"Contact: <sip:400@" + peer.address() + '>'}});
    peer_call target = peer.take_call();
    target.answer();
    ui.hang_up();
    EXPECT_THAT(referred_to(party), replacing("400", target));
}

TEST_F(LineTransfer, KeyAgainThatCannotTakeTheHeldCallBackLeavesTheLineAsItWas)
{
    start();
    const peer_call party = connect_incoming();
    // The second pass consults from the conversation that the end of the first has restored, so
    // the order of the steps within a pass matters.
    for (const bool consulting : {false, true}) {
        // The number is called and its INVITE has arrived, or its call has failed.
        std::optional<peer_call> target = consult("300");
        target->respond(consulting ? 100 : 486);
        if (!consulting) {
            target.reset();
            EXPECT_EQ(line().state, remote_busy);
        }
        // With enabling refused, the gateway cannot give the held call its voice back. The key
        // must then change nothing: the call to the target stays current if there is one, the
        // party stays among the pending calls, and nobody hears the user.
        gateway.refused = {scripted_gateway::enable};
        ui.send(":transfer");
        EXPECT_EQ(line().cur_call != nullptr, consulting);
        EXPECT_THAT(line().pending_calls, SizeIs(1));
        EXPECT_THAT(voice_goes_to(gateway), IsEmpty());

        gateway.refused.clear();
        ui.send(":transfer");
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(party.rtp()));
        // In the pass with the 486 there is no call left to cancel, and target was emptied for
        // that reason. In the other, the 100 has already come, so the CANCEL goes out as soon as
        // the party is back.
        EXPECT_TRUE(!target || target->has("CANCEL"));
    }
}

TEST_F(LineTransfer, KeyAgainGoesBackToTheHeldCall)
{
    start();
    const peer_call party = connect_incoming();
    ui.send(":transfer");
    // Nothing has been dialled yet, so the second press only undoes the first. The later half
    // repeats this with the target already ringing, where a CANCEL is due as well.
    ui.send(":transfer");
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(party.rtp()));

    peer_call target = consult("300");
    target.progress();
    ui.send(":transfer");
    EXPECT_TRUE(target.has("CANCEL"));
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(party.rtp()));
}

TEST_F(LineTransfer, OnceGivenUpItMovesNobody)
{
    // Each way ends a consultation differently: back to the party after a busy target, a flash
    // after the answer, the party leaving, and a hang-up followed by a new call. All of them must
    // leave the line connected.
    const std::function<void(peer_call&, peer_call&)> ways_to_give_up[] = {
        [&](peer_call&, peer_call& target) {
            target.respond(486);
            ui.send(":transfer");
        },
        [&](peer_call&, peer_call& target) {
            target.answer();
            ui.send("hf");
        },
        [&](peer_call& party, peer_call& target) {
            target.answer();
            party.bye();
        },
        [&](peer_call&, peer_call& target) {
            target.respond(486);
            ui.hang_up();
            connect_outgoing("400");
        },
    };
    start();
    for (const auto& give_up : ways_to_give_up) {
        peer_call party = connect_incoming();
        peer_call target = consult("300");
        give_up(party, target);
        // One more caller gives the line a second call in every way. A transfer wrongly kept would
        // then have somebody to move when the user hangs up.
        peer.invite();
        ASSERT_EQ(line().state, connected);
        ui.hang_up();
        EXPECT_FALSE(peer.has("REFER")) << "way " << &give_up - ways_to_give_up;
        // The next way begins with a fresh incoming call, so no call of this one may remain.
        peer.end_calls();
    }
}

TEST_F(LineTransfer, CallerWhoIsAnsweredDuringTheConsultationIsNotItsTarget)
{
    store["SIP_CONTACT0_DIAL_DIGITS_2"] = "102";
    start({"--syscfg", "--mul-num", "--pending-lbc"});
    connect_incoming();
    consult("300").answer();
    // This caller reaches the line's second number during the conversation with 300, and "hf2"
    // answers it. The line then has a held party and a current call, just as in a consultation,
    // yet the current call is not the one that was placed to the target.
    const peer_call stranger = peer.invite("102");
    ui.send("hf2");
    ASSERT_EQ(stranger.final_status(), 200);
    ui.hang_up();
    EXPECT_FALSE(peer.has("REFER"));
    EXPECT_TRUE(stranger.has("BYE"));
}

TEST_F(LineTransfer, CallThatRingsBackAndCannotBeResumedStopsRinging)
{
    start();
    peer_call party = connect_incoming();
    consult("300");
    ui.hang_up();
    // Refusing the REFER brings the party back as a ringing call, since the user has already hung
    // up.
    peer.respond(party.take("REFER"), 603);
    EXPECT_EQ(ui.messages().back(), "display TRANSFER FAILED");

    // Lifting would resume the party, but the gateway refuses to enable its voice. The ringing
    // must end with the line idle while the call itself stays held, which the later :retrieve
    // proves.
    gateway.refused = {scripted_gateway::enable};
    ui.lift();
    EXPECT_EQ(line().state, idle);
    gateway.refused.clear();
    ui.send(":retrieve");
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(party.rtp()));
}

/// The caller name chosen for the consultation goes with it to the transfer, and one chosen for the
/// next call stays with that call when the transfer ends.
TEST_F(LineTransfer, NameChosenForTheConsultationServesItAlone)
{
    start();
    peer_call party = connect_incoming();
    ui.send("RPID Sales");
    peer_call target = consult("300");
    ASSERT_THAT(target.invite().header("Remote-Party-ID"), StartsWith(R"("Sales")"));
    target.answer();
    ui.hang_up();

    peer_call next = connect_outgoing("400");
    EXPECT_EQ(next.invite().header("Remote-Party-ID"), "");
    ui.send("RPID Desk");
    // The REFER is answered only now, so that the first transfer ends in the middle of the next
    // call, after that call has been given a name of its own.
    peer.respond(party.take("REFER"), 202);
    party.notify(200);
    clock.advance(2001ms);
    ASSERT_TRUE(target.has("BYE"));
    // Holding makes the phone send a re-INVITE, whose header shows whether "Desk" has outlived the
    // end of the transfer.
    ui.send(":hold");
    EXPECT_THAT(next.take("re-INVITE").header("Remote-Party-ID"), StartsWith(R"("Desk")"));
}

using Modes = LineTransfer;

TEST_F(Modes, Mode1TransfersAsSoonAsTheTargetIsDialled)
{
    start({"--mode", "1"});
    peer_call party = connect_incoming();
    ui.send(":transfer");
    ui.dial("300");
    EXPECT_THAT(referred_to(party), blindly_to("300"));
    EXPECT_EQ(line().state, idle);
}

TEST_F(Modes, Mode1LeavesTheStatesThatOnlyTheDefaultTableDescribes)
{
    start({"--mode", "1"});
    ui.send("HWF");
    EXPECT_EQ(line().state, hw_failed);
    ui.send("HW");
    ui.send(":logout");
    EXPECT_EQ(line().state, logout);
    ui.send(":login");

    peer_call call = place_call();
    call.ring();
    call.respond(200, {.body = audio_sdp({ipv4_any, 4000})});
    EXPECT_EQ(line().state, held_on_remote_ringing);
    call.resume();
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(call.rtp()));
}

TEST_F(Modes, Mode2TransfersAnyHeldCallOnHangingUpAndCancelsTheTarget)
{
    start({"--mode", "2"});
    peer_call early = connect_incoming();
    ui.send("hf");
    ui.dial("300");
    ui.hang_up();
    EXPECT_THAT(referred_to(early), blindly_to("300"));
    // The hang-up came right after dialling, so no call to 300 was placed. The second half waits
    // until 400 is called, and then the same hang-up must also cancel that call.
    EXPECT_FALSE(peer.has("INVITE"));

    peer_call late = connect_incoming();
    peer_call target = consult("400", "hf");
    target.respond(100);
    ui.hang_up();
    EXPECT_THAT(referred_to(late), blindly_to("400"));
    EXPECT_TRUE(target.has("CANCEL"));
}

TEST_F(Modes, Mode2AsksTheServerForConferenceAndTransfer)
{
    start({"--mode", "2"});
    peer_call party = connect_incoming();
    peer_call target = consult("300", "hf");
    target.answer();
    ui.send(":conf");
    // The two requests mirror each other. For the conference the REFER goes to the current call
    // and replaces the held one; for the transfer it goes to the held call and replaces the
    // current one.
    EXPECT_THAT(referred_to(target), replacing("conf_101", party));
    EXPECT_EQ(line().state, connected);
    ui.send(":transfer");
    EXPECT_THAT(referred_to(party), replacing("300", target));
    EXPECT_EQ(line().state, idle);
}

TEST_F(Modes, Mode2ReportsAFailedRegistrationToTheNewUi)
{
    // Without an automatic reply the REGISTER is never answered, so the failure shows only after
    // the phone has waited long enough.
    peer.automatic.erase("REGISTER");
    start({"--mode", "2", "--newui"});
    clock.advance(33s);
    EXPECT_THAT(ui.messages(), ElementsAre(HasSubstr("phone-state: REGISTRY-FAIL")));
}

TEST_F(Modes, Mode3KeyStartsAndCompletesTheTransfer)
{
    start({"--mode", "3"});
    peer_call party = connect_incoming();
    peer_call target = consult("300");
    target.answer();
    ui.send(":transfer");
    EXPECT_THAT(referred_to(party), replacing("300", target));
    EXPECT_EQ(line().state, idle);
}

TEST_F(Modes, Mode3SendsTheHeldCallToACallerWhomNobodyDialled)
{
    start({"--mode", "3"});
    peer_call party = connect_outgoing("300");
    // This caller comes in while the user talks to 300, and the flash takes the call. The transfer
    // then needs no dialled number: it refers 300 to the caller's own number, 200.
    const peer_call caller = peer.invite();
    ui.send("hf");
    ui.send(":transfer");
    EXPECT_THAT(referred_to(party), replacing("200", caller));
}

TEST_F(Modes, Mode4PassesTheFlashOnAndAnswersTheCallThatTheServerHandsBack)
{
    start({"--mode", "4"});
    peer_call call = connect_incoming();
    ui.send("hf");
    EXPECT_EQ(call.take("INFO").body(), "event flashhook\r\n");
    // In this mode the flash belongs to the server, so the phone reports it in an INFO and does
    // not hold the call itself.
    EXPECT_FALSE(call.has("re-INVITE"));

    // The server moves the call by referring the phone to 300. The phone ends that new call itself
    // once it is answered, and takes the INVITE that follows without the user doing anything.
    call.refer("300");
    peer_call moved = peer.take_call();
    moved.answer();
    EXPECT_TRUE(moved.has("BYE"));
    const peer_call handed_back = peer.invite();
    EXPECT_EQ(handed_back.final_status(), 200);
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(handed_back.rtp()));
}

TEST_F(Modes, Mode5CallsTheTargetAtOnceAndEndsBothLegs)
{
    start({"--mode", "5"});
    const peer_call party = connect_incoming();
    ui.send(":transfer");
    ui.dial("300");
    // No time has passed since the dialling, so the INVITE is already there. Hanging up gives up
    // both calls, a BYE for the answered one and a CANCEL for the ringing one, and connects
    // nobody.
    peer_call target = peer.take_call();
    target.ring();
    ui.hang_up();
    EXPECT_TRUE(party.has("BYE") && target.has("CANCEL"));
    EXPECT_FALSE(peer.has("REFER"));
}

TEST_F(Modes, Mode5HoldsOneCallAtMostAndNoneThatRefuses)
{
    start({"--mode", "5"});
    const peer_call party = connect_incoming();
    // A peer that refuses the hold with 488 keeps both the connected state and the voice. Later
    // the peer accepts, and once one call is held, a flash and the hold key leave the second with
    // its voice.
    peer.automatic["re-INVITE"] = 488;
    ui.send(":hold");
    EXPECT_EQ(line().state, connected);
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(party.rtp()));

    peer.automatic["re-INVITE"] = 200;
    peer_call second = consult("300", "hf");
    EXPECT_EQ(ui.messages().back(), "display PRESS 'Esc' FOR UNATTENDED TRANSFER");
    second.answer();
    ui.send("hf");
    ui.send(":hold");
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(second.rtp()));
}

TEST_F(Modes, Mode5HasTextsOfItsOwnForTheNewUi)
{
    start({"--mode", "5", "--newui"});
    peer_call party = connect_incoming();
    ui.send("hf");
    ui.send("hf");
    ui.send(":transfer");
    ui.dial("300");
    peer.take_call().respond(486);
    ui.send(":transfer");
    ui.send(":hold");
    party.bye();
    ui.hang_up();
    place_call();

    std::vector<std::string> own = ui.take();
    // Protocol messages and key-mode reports are dropped, so the list below holds just the texts
    // that this test is about, in the order of the steps above.
    std::erase_if(own, [](const std::string& text) {
        return contains(text, "CCP/1.0") || text.starts_with("T_OB_DTMF");
    });
    EXPECT_THAT(own, ElementsAre("DIAL\nreason: hold\n",
                                 "TRANSFERING\nmessage: HANGUP FOR BLIND TRANSFER\n",
                                 "IDLE\nreason: hold\n", "CALLEND\n",
                                 "CDR\ndirection: IN\nnumber: 200\nname: Bob\n"
                                 "start: 1800000001\nduration: 0\n",
                                 "CONNECTING\nreason: call\n"));
}

/// A REFER that the phone sends outside any transfer session, or none at all: its notifier reports
/// in the dialog of a call that goes on.
struct refer_in_a_call {
    // It becomes the end of the test's name, so it has to be unique and made of letters, digits
    // and underscores.
    const char* name;
    const char* mode;
    const char* referred_to; // null when nothing is referred
    /// Leaves the call whose dialog the NOTIFYs come in, with its REFER untaken.
    peer_call (*send)(dolcan_rig& rig);
};

class NotifyOfRefer : public Scenario, public testing::WithParamInterface<refer_in_a_call> {};

TEST_P(NotifyOfRefer, InTheDialogOfACallIsTakenAndTheCallGoesOn)
{
    start({"--mode", GetParam().mode});
    peer_call c = GetParam().send(*this);
    if (const char* target = GetParam().referred_to) {
        const sip_text refer = c.take("REFER");
        EXPECT_THAT(refer.header("Refer-To"), HasSubstr(target));
        peer.respond(refer, 202);
    }
    // The state is noted after the REFER has been accepted, so only what the NOTIFYs do can make a
    // difference.
    const line_state before = line().state;
    ui.clear();
    // The 200 matters most: within a transfer session it reports success and ends calls, but here
    // the call must neither end nor tell the UI anything.
    for (const int progress : {100, 200})
        EXPECT_EQ(c.notify(progress).final_status(), 200) << progress;
    EXPECT_FALSE(c.has("BYE"));
    EXPECT_EQ(line().state, before);
    EXPECT_THAT(ui.messages(), IsEmpty());

    c.bye();
    EXPECT_EQ(c.notify(200).final_status(), 481) << "the call has gone";
}

INSTANTIATE_TEST_SUITE_P(
    EachReferWithoutASession, NotifyOfRefer,
    testing::Values(refer_in_a_call{"ConferenceOfMode2", "2", "sip:conf_101@",
                                    [](dolcan_rig& rig) {
                                        rig.connect_incoming();
                                        rig.ui.send("hf");
                                        rig.ui.dial("300");
                                        rig.clock.advance(2s);
                                        peer_call target = rig.peer.take_call();
                                        target.answer();
                                        rig.ui.send(":conf");
                                        // The conference REFER goes to the current call, so the
                                        // NOTIFYs come in the dialog of the target and not in that
                                        // of the held party.
                                        return target;
                                    }},
                    refer_in_a_call{"BlindTransferOfMode4", "4", "sip:300@",
                                    [](dolcan_rig& rig) {
                                        peer_call party = rig.connect_incoming();
                                        // Set by hand, this state makes the dialling alone send a
                                        // REFER to the party, with no consultation begun.
                                        rig.line().state = refer; // no key leads there
                                        rig.ui.dial("300");
                                        return party;
                                    }},
                    refer_in_a_call{"NeverReferred", "0", nullptr,
                                    [](dolcan_rig& rig) { return rig.connect_incoming(); }}),
    [](const auto& each) { return std::string(each.param.name); });

class EachMode : public Scenario, public testing::WithParamInterface<int> {};

TEST_P(EachMode, CallThatCannotBePlacedLeavesTheLineDialling)
{
    start({"--mode", std::to_string(GetParam())});
    // With opening refused, the new call gets no gateway session and fails before any INVITE. The
    // line must report the error and stay in the dialling state.
    gateway.refused = {scripted_gateway::open};
    ui.lift();
    ui.clear();
    ui.dial("200");
    EXPECT_THAT(ui.messages(), ElementsAre("T_OB_DTMF 0", "ss", "display LINE ERROR", "bz"));
    EXPECT_EQ(line().state, dial);
}

INSTANTIATE_TEST_SUITE_P(WithItsOwnDialling, EachMode, testing::Values(0, 2, 5));

} // namespace
} // namespace pvx::test
