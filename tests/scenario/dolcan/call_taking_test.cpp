// A new INVITE: whether it is taken, which line it goes to, and how the caller gives up.
#include "tests/scenario/dolcan/support/call_checks.h"

namespace pvx::test {
namespace {

using CallTaking = Scenario;

/// Refused with 488 for what the offer asks, so that a forking proxy goes on to its other phones,
/// and with 500 where the phone has failed itself.
TEST_F(CallTaking, UnusableInvitesAreRefusedWithoutRinging)
{
    gateway.codecs = {"ulaw", "alaw"}; // as on a workstation
    start();
    // The 4 is the length of the port it replaces. Port 0 refuses the stream, 70000 lies above the
    // highest port 65535, and x is no number.
    const auto offer_with_port = [](std::string_view port) {
        std::string sdp = audio_sdp({peer_media_address, 4000}, "0");
        return sdp.replace(sdp.find("4000"), 4, port);
    };
    // The phone does no SRTP, and takes no profile but plain RTP.
    const auto offer_in = [](std::string_view profile) { return in_profile(audio_sdp(), profile); };
    // A To tag that belongs to no dialog gives 481, and a broken request or description 400.
    // Payload 18 is G.729, which the phone offers elsewhere but which this gateway lacks.
    const struct {
        std::string user;
        sip_extras extras;
        int status;
    } cases[] = {
        {"999", {}, 404},
        {"", {}, 400},
        {"101", {{"To: <sip:101@example.net>;tag=unknown"}}, 481},
        {"101", {.body = "this is no description"}, 400},
        {"101", {.body = audio_sdp({peer_media_address, 4000}, "9")}, 488},
        {"101", {.body = audio_sdp({peer_media_address, 4000}, "18")}, 488},
        {"101", {.body = fax_sdp(5000)}, 488},
        {"101", {.body = offer_with_port("0")}, 488},
        {"101", {.body = offer_with_port("70000")}, 488},
        {"101", {.body = offer_with_port("x")}, 488},
        {"101", {.body = srtp_offer()}, 488},
        {"101", {.body = offer_in("RTP/SAVPF")}, 488},
        {"101", {.body = offer_in("RTP/AVPF")}, 488},
        {"101", {.body = offer_in("UDP/TLS/RTP/SAVPF")}, 488},
        {"101", {.body = offer_in("TCP/RTP/AVP")}, 488},
    };
    for (const auto& [user, extras, status] : cases) {
        const peer_call refused = peer.invite(user, extras);
        // The refusal is the sole answer, without even a 100 before it.
        EXPECT_THAT(refused.statuses(), ElementsAre(status)) << extras.body;
        EXPECT_NE(refused.final_answer().to_tag(), "");
    }
    // The default offer is good, so the 500 comes from the session that cannot be opened.
    gateway.refused = {scripted_gateway::open};
    EXPECT_EQ(peer.invite().final_status(), 500);

    EXPECT_THAT(ui.messages(), Each(Not(StartsWith("rg"))));
    EXPECT_THAT(gateway.open_sessions(), IsEmpty());

    // A gateway without a codec that the phone knows leaves it nothing to answer or offer with.
    gateway.refused.clear();
    gateway.codecs = {"speex"};
    start();
    EXPECT_EQ(peer.invite().final_status(), 500);
    EXPECT_EQ(peer.invite_without_offer().final_status(), 500);
    EXPECT_THAT(ui.messages(), Each(Not(StartsWith("rg"))));
}

TEST_F(CallTaking, LineIsTheAddressedOneElseTheDefaultElseAnyIdleOneElseTheCallWaits)
{
    scripted_ui& second = add_line().ui;
    start({"--syscfg", "--df-line", "2"});
    // The INVITE is written by hand because the port parameter of its URI names the line. The id
    // also goes into branch and Call-ID, which keeps the three requests apart.
    const auto invite_line = [&](int id) {
        const std::string uri = format("sip:101@%s;port=%d", to_string(peer.phone), id);
        const peer_request sent{
            &peer,
            {compose("INVITE " + uri + " SIP/2.0",
                     {format("Via: SIP/2.0/UDP %s;branch=z9hG4bKline%d", peer.address(), id),
                      "From: <sip:200@example.net>;tag=1", "To: <sip:101@example.net>",
                      format("Call-ID: line%d", id), "CSeq: 1 INVITE"},
                     {.body = audio_sdp()})}};
        peer.send(sent.message.text);
        return sent;
    };

    peer.invite();
    EXPECT_THAT(second.take(), Contains("rg1"));
    EXPECT_EQ(invite_line(2).final_status(), 403);
    EXPECT_EQ(invite_line(3).final_status(), 403);
    const peer_request addressed = invite_line(1);
    EXPECT_THAT(ui.take(), Contains("rg1"));
    ui.hang_up();
    EXPECT_EQ(addressed.final_status(), 486);
    peer.invite();
    EXPECT_THAT(ui.take(), Contains("rg1"));

    // Both lines are taken now. Two more callers can wait, one on each, and the third finds no
    // room.
    EXPECT_THAT(peer.invite().statuses(), ElementsAre(100, 180));
    EXPECT_THAT(peer.invite().statuses(), ElementsAre(100, 180));
    EXPECT_EQ(peer.invite().final_status(), 486) << "one call waits on each line";
}

TEST_F(CallTaking, ForwardingDependsOnItsTypeAndOnWhetherTheLineIsBusy)
{
    // A status of 0 means no final answer yet, so the call is ringing. Type 3 does not forward on
    // busy although a target is set.
    const struct {
        const char* type;
        int when_idle, when_busy;
    } cases[] = {{"1", 302, 302}, {"2", 0, 302}, {"3", 0, 486}, {"4", 0, 302}};
    for (const auto& [type, when_idle, when_busy] : cases) {
        // Without --nowait the second caller could wait, and the line would not count as busy for
        // him.
        start({"-f", "555", "-t", type, "--nowait"});
        peer_call first = peer.invite();
        const peer_call second = peer.invite();
        EXPECT_EQ(first.final_status(), when_idle) << type;
        EXPECT_EQ(second.final_status(), when_busy) << type;
        if (when_busy == 302) {
            EXPECT_EQ(second.final_answer().header("Contact"), "<sip:555@" + peer.address() + ">");
        }
        // Under types 2 to 4 the first call is still ringing here, and its caller gives up before
        // the next start.
        first.cancel();
    }
}

TEST_F(CallTaking, HeadersNameTheCallerAndTheRingButCannotStartACommand)
{
    start();
    // The interface reads its messages line by line, so the %0A in the last case would put hd on a
    // line of its own; control characters therefore become blanks. The string with \x0b is split
    // because the 6 after it would otherwise be read as part of the escape.
    const struct {
        std::vector<std::string> headers;
        std::string caller, ring;
    } cases[] = {
        {{"Alert-Info: <3>"}, "ci(200,Bob)", "rg3"},
        {{"Alert-Info: <http://example.net/ring>"}, "ci(200,Bob)", "rg1"},
        {{R"(Remote-Party-ID: " 555" <sip:1@a>)"}, "ci(555,Bob)", "rg1"},
        {{R"(P-Asserted-Identity: "Eve" <sip:666@a>)"}, "ci(666,Eve)", "rg1"},
        {{"P-Asserted-Identity: \"E\x1bve\" <sip:6\x0b"
          "6@a>"},
         "ci(6 6,E ve)",
         "rg1"},
        {{"From: <sip:1%0Ahd@a>;tag=1"}, "ci(1 hd,)", "rg1"},
    };
    for (const auto& [headers, caller, ring] : cases) {
        // Giving up at once frees the line, so that the next caller rings and does not wait.
        peer.invite("101", {headers}).cancel();
        EXPECT_THAT(ui.take(), IsSupersetOf({caller, ring}));
    }
}

TEST_F(CallTaking, TheLongestCallerStillFitsTheLinesThatPvxuiReads)
{
    start();
    const std::string from =
        "From: \"" + std::string(300, 'N') + "\" <sip:" + std::string(300, '7') + "@a>;tag=1";
    // The cancelled call also leaves its CDR line, the second place where the long number and name
    // have to be cut.
    peer.invite("101", {{from}}).cancel();
    EXPECT_THAT(ui.take(), AllOf(Contains(StartsWith("ci(777")), Contains(StartsWith("CDR I 777")),
                                 Each(SizeIs(testing::Lt(255U)))));
}

TEST_F(CallTaking, WithoutAnOfferWeMakeOneAndTheAckStartsTheVoice)
{
    start();
    // Keeps the peer from sending its ACK by itself, so that the time before it can be looked at.
    peer.acknowledges = false;
    const peer_call offered = peer.invite_without_offer();
    ui.lift();
    EXPECT_THAT(offered.final_answer().body(), HasSubstr("m=audio 20000 RTP/AVP 0 8 18 4 3\r\n"));
    // The call is answered, but the peer has not yet said where it wants the voice.
    EXPECT_THAT(voice_goes_to(gateway), IsEmpty());

    // The ACK carries the answer to our offer. It picks payload 8, the second in our list, so the
    // codec must come from the answer and not from the head of the offer.
    peer.ack(offered.final_answer(), {.body = audio_sdp(offered.rtp(), "8")});
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(offered.rtp()));
    EXPECT_EQ(gateway.last_session().channel().codec.name, "alaw");
}

TEST_F(CallTaking, BehindANatTheVoiceWaitsForTheAck)
{
    start();
    // The INVITE does carry an offer with an address here, yet with a STUN server set the voice is
    // held back after the answer too.
    phone().stun_server = "192.0.2.1";
    peer.acknowledges = false;
    const peer_call offered = connect_incoming();
    EXPECT_THAT(voice_goes_to(gateway), IsEmpty());
    // This ACK has no description, so the address used is the one from the INVITE.
    peer.ack(offered.final_answer());
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(offered.rtp()));
}

TEST_F(CallTaking, EarlyMediaStartsTheVoiceWithTheRingingButNotForACallerWhoWaits)
{
    start({"--early-media"});
    const peer_call offered = peer.invite();
    // The 183 takes the place of the 180, because it has to carry our description for the voice to
    // start before the call is answered.
    EXPECT_THAT(offered.statuses(), ElementsAre(100, 183));
    EXPECT_THAT(offered.answers().back().body(), HasSubstr("m=audio 20000"));
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(offered.rtp()));

    ui.lift();
    // The waiting caller's offer must not draw the voice away from the call in progress. Its turn
    // comes when the user switches over with hf.
    const peer_call waiting = peer.invite();
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(offered.rtp()));
    ui.send("hf");
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(waiting.rtp()));
}

/// Ringing would tell him that the call is taken, and then it would be refused after all.
TEST_F(CallTaking, CallerWhoFindsNoRoomToWaitIsRefusedBeforeAnyRinging)
{
    const dolcan_rig::options cases[] = {
        {},                // one call waits on each line
        {"--early-media"}, // where the call would ring with 183
        {"--pending-lbc"}, // where the same number of ours may not be called twice
    };
    for (const auto& extra : cases) {
        start(extra);
        connect_incoming();
        // The one who gets the waiting place hears ringing, by 180 or 183 depending on the
        // options, so the number of answers is checked and not their codes.
        EXPECT_THAT(peer.invite().statuses(), SizeIs(2));
        EXPECT_THAT(peer.invite().statuses(), ElementsAre(100, 486))
            << testing::PrintToString(extra);
        // One session for the call in progress and one for the caller who waits; the refused one
        // has left none behind.
        EXPECT_THAT(gateway.open_sessions(), SizeIs(2));
    }

    // Where no call may wait at all, the one that finds every line taken is refused at once.
    start({"--mode", "5"});
    connect_incoming();
    EXPECT_THAT(peer.invite().statuses(), ElementsAre(486));
    EXPECT_THAT(gateway.open_sessions(), SizeIs(1));
}

TEST_F(CallTaking, CallerGivesUpAWaitingCallByCancelOrBye)
{
    start();
    const peer_call talking = connect_incoming();
    for (const bool by_cancel : {true, false}) {
        peer_call waiting = peer.invite();
        // Read while the call still rings, because the 487 has to come from the same dialog as the
        // ringing.
        const std::string ringing_tag = waiting.phone_tag();
        ui.clear();
        // The CANCEL or BYE gets a 200 of its own. The INVITE is a separate transaction and still
        // needs its final answer, 487 in both cases.
        EXPECT_EQ((by_cancel ? waiting.cancel() : waiting.bye()).final_status(), 200);

        EXPECT_EQ(waiting.final_status(), 487);
        EXPECT_EQ(waiting.final_answer().to_tag(), ringing_tag);
        EXPECT_THAT(ui.messages(), IsSupersetOf({R"(CDR I 200 "Bob" 0 0)", "LED:OFF"}));
        // The waiting call's session is closed and the one in progress keeps its own, with its
        // voice undisturbed.
        EXPECT_THAT(gateway.open_sessions(), SizeIs(1));
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(talking.rtp()));
    }
}

/// Only the call in progress speaks for the line. Another caller, whether he waits, is refused or
/// gives up, leaves its way of sending keys and the caller name that the user chose for it.
TEST_F(CallTaking, OtherCallersLeaveTheCallInProgressAsItWas)
{
    start();
    ui.send("RPID Sales");
    peer_call placed = place_call();
    const std::string keys_as_info = "Accept: application/sdp, application/dtmf-relay";
    placed.respond(200, {{keys_as_info}, placed.sdp()});
    // Taking the messages empties the list, so the check further down sees what the other callers
    // cause and not this first switch.
    EXPECT_THAT(ui.take(), Contains("T_OB_DTMF 1"));

    // The callers offer the same way of sending keys as the call in progress, so a message about
    // it would show that one of them had been mistaken for that call.
    peer_call waiting = peer.invite("101", {{keys_as_info}});
    EXPECT_EQ(peer.invite("101", {{keys_as_info}}).final_status(), 486); // no room to wait
    EXPECT_EQ(peer.invite("101", {{keys_as_info}, fax_sdp(5000)}).final_status(), 488);
    waiting.cancel();
    EXPECT_EQ(waiting.final_status(), 487);
    EXPECT_THAT(ui.messages(), Each(Not(StartsWith("T_OB_DTMF"))));

    // The re-INVITE is built from what the line remembers of its call, so a name lost to another
    // caller would be missing here.
    ui.send(":hold");
    EXPECT_THAT(placed.take("re-INVITE").header("Remote-Party-ID"), StartsWith(R"("Sales")"));
}

TEST_F(CallTaking, CancelThatComesAfterOurAnswerLeavesTheCallUp)
{
    start();
    peer_call answered = connect_incoming();
    const sip_extras other_branch{
        {format("Via: SIP/2.0/UDP %s;branch=z9hG4bKother", peer.address())}};
    // A CANCEL is matched to its INVITE by the branch, so with a foreign one it finds nothing,
    // even though the call exists.
    EXPECT_EQ(answered.cancel(other_branch).final_status(), 481);
    // The INVITE is still known and the CANCEL gets its 200, but the final answer is out and no
    // 487 may follow it.
    EXPECT_EQ(answered.cancel().final_status(), 200);
    EXPECT_THAT(answered.statuses(), Not(Contains(487)));
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(answered.rtp()));

    answered.bye();
    ui.hang_up();

    // Once the answer cannot be on its way any more, the INVITE is gone.
    peer_call later = connect_incoming();
    // With the INVITE gone the same CANCEL now gets 481, and the connected call stays up as
    // before.
    clock.advance(11s);
    EXPECT_EQ(later.cancel().final_status(), 481);
    EXPECT_EQ(line().state, line_state::connected);
}

TEST_F(CallTaking, OnlyACancelOfTheInviteItselfEndsTheRinging)
{
    start();
    peer_call ringing = peer.invite();
    // Call-ID and tags are those of the ringing call. The branch alone is wrong, and that is
    // enough for a refusal.
    const peer_request other_branch =
        ringing.cancel({{format("Via: SIP/2.0/UDP %s;branch=z9hG4bKother", peer.address())}});
    EXPECT_THAT(other_branch.statuses(), ElementsAre(481));
    EXPECT_EQ(line().state, line_state::ringing);
    EXPECT_EQ(ringing.cancel().final_status(), 200);
    EXPECT_EQ(ringing.final_status(), 487);

    // Before RFC 3261 a branch named nothing, and the whole request had to be the INVITE's.
    peer_call old = peer.invite("101", {{format("Via: SIP/2.0/UDP %s;branch=1", peer.address())}});
    // A branch of 1 lacks the prefix z9hG4bK and cannot be relied on, so the CSeq number is
    // compared too; one higher is another request.
    EXPECT_THAT(old.cancel({{format("CSeq: %d CANCEL", old.invite().cseq() + 1)}}).statuses(),
                ElementsAre(481));
    EXPECT_EQ(line().state, line_state::ringing);
    // The refused CANCEL must not swallow the right one as a repetition of itself, although their
    // branches are equal.
    EXPECT_THAT(old.cancel().statuses(), ElementsAre(481, 200)); // both with the same branch
    EXPECT_EQ(old.final_status(), 487);
}

TEST_F(CallTaking, ReplacesTakesOverTheCallThatItNamesEvenWhenHeldOrForwardedOnBusy)
{
    // Type 2 forwards when the line is busy, as it is here, so a Replaces that was not looked at
    // first would end in a 302.
    start({"-f", "555", "-t", "2"});
    peer_call current = connect_incoming();
    for (const bool held : {false, true}) {
        if (held)
            current.hold();
        // The new call is answered without the user lifting, since it steps into a conversation
        // that he is already having.
        const peer_call replacing = peer.invite("101", {{"Replaces: " + current.replaces()}});
        EXPECT_EQ(replacing.final_status(), 200);
        EXPECT_TRUE(current.has("BYE"));
        EXPECT_EQ(line().state, line_state::connected);
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(replacing.rtp()));
        // The next pass replaces the call that has just taken over, this time while the peer holds
        // it.
        current = replacing;
    }
}

TEST_F(CallTaking, ReplacesOfACallThatRingsIsAnOrdinaryCallAndOfNoneIsRefused)
{
    start();
    peer_call victim = peer.invite();
    peer_call attempt = peer.invite("101", {{"Replaces: " + victim.replaces()}});
    EXPECT_THAT(attempt.statuses(),
                ElementsAre(100, 180)); // else a caller could open the microphone
    attempt.cancel();

    ui.lift();
    // Seen from the phone, to-tag is its own tag and from-tag the peer's, the order that the cases
    // below get wrong.
    const std::string id = victim.call_id(), ours = victim.phone_tag(), theirs = victim.peer_tag();
    // No tags, one tag missing, both tags swapped, and a Call-ID with a 0 added. A partial match
    // must not be enough to take over somebody's call.
    for (const std::string& none : {id, format("%s;to-tag=%s", id, ours),
                                    format("%s;to-tag=%s;from-tag=%s", id, theirs, ours),
                                    format("%s0;to-tag=%s;from-tag=%s", id, ours, theirs)}) {
        const peer_call refused = peer.invite("101", {{"Replaces: " + none}});
        EXPECT_THAT(refused.statuses(), ElementsAre(481)) << none;
        EXPECT_NE(refused.final_answer().to_tag(), "");
    }
    EXPECT_EQ(line().state, line_state::connected);
    EXPECT_THAT(line().pending_calls, IsEmpty());

    // Here our own user holds the call, not the peer. The Replaces is complete and correct, yet it
    // is refused with 486 and the held call stays.
    ui.send(":hold");
    EXPECT_THAT(peer.invite("101", {{"Replaces: " + victim.replaces()}}).statuses(),
                ElementsAre(486));
    EXPECT_FALSE(victim.ended());
}

} // namespace
} // namespace pvx::test
