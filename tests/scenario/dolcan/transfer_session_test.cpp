// Transfers from the REFER on, as the party that is transferred and as the one that asks for it.
#include "tests/scenario/dolcan/support/call_checks.h"

namespace pvx::test {
namespace {

class Transferee : public Scenario {
protected:
    void SetUp() override { start(); }

    /// The call that the phone places to the target.
    peer_call refer(peer_call& first, std::string_view uri_headers = "")
    {
        // The target lies at the peer's own address, so the call that the phone places arrives
        // here as well. The URI headers stand inside the angle brackets, as part of the URI.
        EXPECT_EQ(first.refer(format("<sip:300@%s%s>", peer.address(), uri_headers)).final_status(),
                  202);
        return peer.take_call();
    }
};

TEST_F(Transferee, GoesOnWithTheTargetAndThenEndsTheFirstCall)
{
    // Each round has to finish both of its calls, since the next one begins with a new incoming
    // call on the same line.
    for (const bool held : {true, false}) {
        peer_call first = connect_incoming();
        if (held)
            first.hold();
        peer_call target = refer(first);
        target.ring();
        // While the target rings, the first call gets no voice either, even if it was not held.
        EXPECT_THAT(voice_goes_to(gateway), IsEmpty());
        target.answer();

        EXPECT_EQ(first.take("NOTIFY").body(), "SIP/2.0 200 OK\r\n");
        EXPECT_THAT(target.requests("ACK"), SizeIs(1));
        EXPECT_THAT(ui.messages(), Contains("callstate 300,,0"));
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(target.rtp()));
        // The peer sends no BYE for the first call; the phone has to do so by itself within this
        // time.
        clock.advance(2001ms);
        EXPECT_TRUE(first.has("BYE"));
        ui.hang_up();
        EXPECT_TRUE(target.has("BYE"));
    }
}

TEST_F(Transferee, KeepsReplacesThroughAChallengeAndFollowsARedirect)
{
    peer_call first = connect_incoming();
    // The value is escaped to fit into a URI: %40 is "@", %3B is ";" and %3D is "=". The phone has
    // to send it unescaped in a header.
    peer_call target = refer(first, "?Replaces=a%40b%3Bto-tag%3D1%3Bfrom-tag%3D2");
    target.respond(407, proxy_challenge());
    // take_call() has already taken the first INVITE, so this is the second, sent after the
    // challenge. It has the same Call-ID and therefore belongs to the same call.
    EXPECT_EQ(target.take("INVITE").header("Replaces"), "a@b;to-tag=1;from-tag=2");

    target.respond(302, {{"Contact: <sip:400@" + peer.address() + ">"}});
    // The redirected INVITE counts as a new call here, because it comes with a Call-ID of its own.
    peer_call forwarded = peer.take_call();
    forwarded.answer();
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(forwarded.rtp()));
}

TEST_F(Transferee, ReportsEveryFailureAndHasItsVoiceAgainUnlessHeld)
{
    // The last two fail by time alone: an INVITE without any answer is given up within 33 s, and a
    // target that only rings within 181 s.
    const std::function<void(peer_call&)> failures[] = {
        [](peer_call& target) { target.respond(486); },
        [](peer_call& target) { target.ring(), target.respond(603); },
        [](peer_call& target) { target.respond(200); }, // without a description
        [this](peer_call&) { clock.advance(33s); },
        [this](peer_call& target) { target.ring(), clock.advance(181s); },
    };
    peer_call first = connect_incoming();
    for (const auto& fail : failures) {
        peer_call target = refer(first);
        fail(target);
        // The report is the same for every kind of failure; the target's own status is not passed
        // on.
        EXPECT_EQ(first.take("NOTIFY").body(), "SIP/2.0 480 Remote Busy\r\n");
        EXPECT_THAT(gateway.open_sessions(), SizeIs(1));
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(first.rtp()));
    }

    // With the first call on hold, a failed transfer must not bring its voice back. Only the
    // peer's resume does.
    first.hold();
    refer(first).respond(486);
    clock.advance(3s);
    EXPECT_THAT(voice_goes_to(gateway), IsEmpty());
    first.resume();
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(first.rtp()));
}

TEST_F(Transferee, EndOfTheFirstCallCancelsTheCallToTheTarget)
{
    for (const bool by_transferor : {true, false}) {
        peer_call first = connect_incoming();
        first.hold();
        peer_call target = refer(first);
        target.ring();
        // In one round the transferor hangs up first and the line waits in call_end for the user;
        // in the other the user ends everything alone.
        if (by_transferor) {
            first.bye();
            EXPECT_EQ(line().state, line_state::call_end);
        }
        ui.hang_up();
        EXPECT_TRUE(target.has("CANCEL"));
        // A BYE is due only where the peer has not sent one already.
        EXPECT_EQ(first.has("BYE"), !by_transferor);
        EXPECT_THAT(gateway.open_sessions(), IsEmpty());
    }
}

TEST_F(Transferee, CallToTheTargetGivenUpBeforeAnyAnswerIsCancelledOnlyOnceOneComes)
{
    peer_call first = connect_incoming();
    peer_call target = refer(first);
    first.bye();
    // The peer gives new INVITEs no automatic answer, so the phone has not heard even a 100. A
    // CANCEL may not be sent before some provisional answer has come.
    EXPECT_FALSE(target.has("CANCEL"));
    target.ring();
    EXPECT_TRUE(target.has("CANCEL"));
}

TEST_F(Transferee, TargetTakesThePlaceOfACallThatTheUserHasHeldMeanwhile)
{
    peer_call first = connect_incoming();
    peer_call target = refer(first);
    ui.send(":hold");
    target.answer();
    // The user's hold carries over to the target: its call is answered first and then put on hold
    // by a re-INVITE with the null address.
    EXPECT_THAT(target.take("re-INVITE").body(), HasSubstr("c=IN IP4 0.0.0.0"));
    EXPECT_THAT(voice_goes_to(gateway), IsEmpty());
    // The same command a second time ends the hold.
    ui.send(":hold");
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(target.rtp()));
}

TEST_F(Transferee, RefusesAReferThatItCannotFollow)
{
    const std::string target = "<sip:300@" + peer.address() + ">";
    peer_call first = peer.invite();
    EXPECT_EQ(first.refer(target).final_status(), 400) << "nobody has answered yet";
    ui.lift();
    // This REFER has no Refer-To at all, and the next one names a URI that is not SIP.
    EXPECT_EQ(first.request("REFER").final_status(), 400);
    EXPECT_EQ(first.refer("<tel:300>").final_status(), 400);
    // Checked before the valid REFER below, which does place a call.
    EXPECT_FALSE(peer.has("INVITE"));

    refer(first);
    EXPECT_EQ(first.refer(target).final_status(), 400) << "one is under way";
    ui.send(":hold");
    EXPECT_EQ(first.refer(target).final_status(), 400) << "the call is held";
}

TEST_F(Transferee, RefusesAReferOutsideAnyCallAndCallsNobody)
{
    const std::string targets[] = {
        "<sip:300@" + peer.address() + ">",
        "300",
        "<sip:300@" + peer.address() + "?Replaces=a%40b%3Bto-tag%3D1%3Bfrom-tag%3D2>",
    };
    // The second round has a call up, which such a REFER must not disturb either. peer.request()
    // makes a new Call-ID each time, so the REFER never belongs to that call.
    for (const bool in_a_call : {false, true}) {
        std::optional<peer_call> other;
        if (in_a_call)
            other = connect_incoming();
        const line_state before = line().state;
        for (const std::string& target : targets) {
            const std::string context = format("%s, in a call: %d", target, in_a_call);
            const sip_text answer =
                peer.request("REFER", "101", {{"Refer-To: " + target}}).final_answer();
            EXPECT_EQ(answer.start_line(), "SIP/2.0 403 Forbidden") << context;
            EXPECT_NE(answer.to_tag(), "") << context;
        }
        EXPECT_FALSE(peer.has("INVITE"));
        EXPECT_EQ(line().state, before);
        EXPECT_THAT(ui.messages(), IsEmpty());
    }
}

class Transferor : public Scenario {
protected:
    void SetUp() override { start(); }

    /// Leaves the REFER on the returned call untaken.
    peer_call transfer_blind()
    {
        // Hanging up straight after dialling makes the transfer blind: the phone has had no time
        // to call 300 itself and sends the REFER at once. The messages are cleared so that tests
        // see only what follows.
        peer_call first = connect_incoming();
        ui.send(":transfer");
        ui.dial("300");
        ui.hang_up();
        ui.clear();
        return first;
    }

    std::pair<peer_call, peer_call> transfer_attended()
    {
        peer_call first = connect_incoming();
        ui.send(":transfer");
        ui.dial("300");
        // The wait is what makes the difference from a blind transfer: the phone takes the number
        // as complete and places the consultation call. Hanging up then joins the two.
        clock.advance(2001ms);
        peer_call consultation = peer.take_call();
        consultation.answer();
        ui.hang_up();
        return {first, consultation};
    }
};

TEST_F(Transferor, NamesTheConsultationCallAndEndsWhatTheOthersLeave)
{
    auto [first, consultation] = transfer_attended();
    const sip_text refer = first.take("REFER");
    const std::string call_id = consultation.call_id();
    // The "@" of the Call-ID has to appear as %40 inside the URI, so the two halves are put in
    // separately. In the format string %% stands for a single percent sign.
    const text_halves id = split_once(call_id, '@');
    EXPECT_EQ(refer.header("Refer-To"),
              format("<sip:300@%s?Replaces=%s%%40%s%%3Bto-tag%%3D%s%%3Bfrom-tag%%3D%s>",
                     peer.address(), id.before, id.after, consultation.peer_tag(),
                     consultation.phone_tag()));
    EXPECT_THAT(voice_goes_to(gateway), IsEmpty());

    peer.respond(refer, 202);
    first.notify(100);
    // The REFER went out in the first call, so a success reported in the consultation call does
    // not count.
    consultation.notify(200);
    EXPECT_FALSE(first.ended());
    // The report that counts is written out by hand here, to give its Event header an id.
    first.request("NOTIFY", {{"Event: refer;id=2"}, "SIP/2.0 200 OK\r\n", "message/sipfrag"});
    EXPECT_TRUE(first.has("BYE"));
    // The consultation call is left for the others to replace. As nobody ends it, the phone does
    // so after about two seconds.
    EXPECT_FALSE(consultation.ended());
    clock.advance(2001ms);
    EXPECT_TRUE(consultation.has("BYE"));
}

TEST_F(Transferor, HearsOfTheTransferOnlyWhileItLasts)
{
    peer_call first = transfer_blind();
    peer.respond(first.take("REFER"), 202);
    EXPECT_EQ(first.notify(100).final_status(), 200);
    EXPECT_EQ(first.notify(200).final_status(), 200);
    EXPECT_TRUE(first.has("BYE"));
    // The ended call is still known for a while, and a NOTIFY gets its 481 only once the session
    // is gone.
    clock.advance(2001ms);
    EXPECT_THAT(line().ct_sessions, IsEmpty());
    EXPECT_EQ(first.notify(200).final_status(), 481); // a notifier that repeats itself stops
}

TEST_F(Transferor, SendsNoByeForACallThatThePeerHasEnded)
{
    auto [first, consultation] = transfer_attended();
    consultation.bye();
    first.bye(); // both before the REFER is answered
    clock.advance(2001ms);
    // Neither call may get a BYE, although the REFER never had an answer.
    EXPECT_FALSE(peer.has("BYE"));
    EXPECT_THAT(line().ct_sessions, IsEmpty());
    EXPECT_EQ(line().state, line_state::idle);
}

TEST_F(Transferor, EveryKindOfFailureRingsBack)
{
    // Zero stands for a message that is not sent. So {none, 603} is a NOTIFY that overtakes the
    // answer to the REFER, {none, none, 33s} a REFER that runs out of time, and {202, 180, 213s} a
    // target that rings until the phone gives up.
    constexpr int none = 0;
    const struct {
        int refer_status, outcome;
        seconds wait;
    } cases[] = {{403, none, 0s}, {202, 302, 0s},    {202, 486, 0s},  {202, 503, 0s},
                 {none, 603, 0s}, {none, none, 33s}, {202, 180, 213s}};
    for (const auto& [refer_status, outcome, wait] : cases) {
        SCOPED_TRACE(format("%d, %d", refer_status, outcome));
        peer_call first = transfer_blind();
        // The REFER is taken in every case, even if it stays unanswered, so that none is left over
        // for the next round.
        if (const sip_text refer = first.take("REFER"); refer_status != none)
            peer.respond(refer, refer_status);
        if (outcome != none)
            first.notify(outcome);
        clock.advance(wait);
        EXPECT_THAT(ui.messages(), Contains("display TRANSFER FAILED"));

        // Lifting the handset answers the ring-back and returns the user to the first call;
        // hanging up then clears the line for the next case.
        ui.lift();
        clock.advance(3s);
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(first.rtp()));
        ui.hang_up();
    }
}

TEST_F(Transferor, CallBeingTransferredTakesThePeersRequestsAndStaysSilent)
{
    // This differs from the call's usual RTP endpoint, so the check below can tell that the
    // re-INVITE took effect.
    constexpr ipv4_endpoint elsewhere{{0xC0000263}, 7000};
    peer_call first = transfer_blind();
    peer.respond(first.take("REFER"), 202);
    const peer_call other = connect_outgoing("400");
    EXPECT_THAT(first.hold().final_answer().body(), HasSubstr("m=audio "));
    const sip_extras keys_as_info{{"Accept: application/sdp, application/dtmf-relay"},
                                  audio_sdp(elsewhere)};
    EXPECT_EQ(first.request("INVITE", keys_as_info).final_status(), 200);
    EXPECT_EQ(first.request("INFO", {{}, "Signal=5\r\n", "application/dtmf-relay"}).final_status(),
              200);
    EXPECT_EQ(first.request("INFO", {{}, "Calling-Number: 7\r\n", "application/x"}).final_status(),
              200);
    EXPECT_EQ(
        first.request("INFO", {{}, "\x05\x87\x01\xE0", "audio/telephone-event"}).final_status(),
        200);

    EXPECT_EQ(line().state, line_state::connected);
    // None of the keys and numbers sent in the transferred call may reach the user, who is in
    // another one.
    EXPECT_THAT(ui.messages(), IsEmpty());
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(other.rtp()));
    // The channel of the first call follows the new description even though no voice is sent to
    // it.
    EXPECT_EQ(gateway.open_sessions().front()->channel().remote, elsewhere);
    first.notify(200);
    EXPECT_TRUE(first.has("BYE"));
}

TEST_F(Transferor, FailureWhileTheUserIsInAnotherCallLeavesThatCallAlone)
{
    auto [first, consultation] = transfer_attended();
    peer.respond(first.take("REFER"), 202);
    const peer_call other = connect_outgoing("400");
    first.notify(486);
    EXPECT_TRUE(consultation.has("BYE"));
    // 200 is the number in the peer's From header, so this message is about the first call, which
    // now waits while the other goes on.
    EXPECT_THAT(ui.messages(), Contains("SCRI 200 pending"));
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(other.rtp()));

    // Only this command of the user's moves the voice back to the waiting call.
    ui.send("hf");
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(first.rtp()));
}

} // namespace
} // namespace pvx::test
