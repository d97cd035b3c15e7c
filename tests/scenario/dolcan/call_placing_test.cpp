// Our INVITE, and what becomes of each kind of answer to it.
#include "tests/scenario/dolcan/support/call_checks.h"

namespace pvx::test {
namespace {

using CallPlacing = Scenario;

TEST_F(CallPlacing, DialledTextChoosesTheTarget)
{
    // Text without a host gets the peer's, and the blank after "7 " is dropped. Text with an @
    // keeps the host it names, and a sip: that is already there is not put in front twice.
    start();
    const std::pair<std::string, std::string> cases[] = {
        {"200", "sip:200@" + peer.address()},
        {"7 ", "sip:7@" + peer.address()},
        {"*97", "sip:*97@" + peer.address()},
        {"bob@" + peer.address(), "sip:bob@" + peer.address()},
        {"sip:eve@" + peer.address(), "sip:eve@" + peer.address()},
    };
    for (const auto& [dialled, uri] : cases) {
        EXPECT_EQ(place_call(dialled).invite().uri(), uri + ";transport=udp");
        ui.hang_up();
    }
}

// The digit after # is one less than the number given to add_account: #3100 leaves through account
// 4 and #4100 through account 5. Prefix and digit are stripped, so both dial 100.
TEST_F(CallPlacing, PrefixChoosesTheAccountWhichMustBeRegistered)
{
    scripted_peer& other = add_peer();
    scripted_peer& silent = add_peer();
    // With REGISTER no longer answered by itself, account 5 stays unregistered, which the last
    // part of the test needs.
    silent.automatic.erase("REGISTER");
    add_account(2, "101", peer);
    add_account(4, "104", other);
    add_account(5, "105", silent);
    start({"--syscfg", "--mul-svr"});

    EXPECT_THAT(place_call("100").invite().header("From"), HasSubstr("sip:101@"));
    ui.hang_up();
    ui.lift();
    ui.dial("#3100");
    EXPECT_THAT(other.take_call().invite().uri(), StartsWith("sip:100@"));
    ui.hang_up();
    ui.lift();
    ui.dial("#4100");
    EXPECT_THAT(ui.messages(), Contains("display NOT REGISTERED"));
    EXPECT_FALSE(silent.has("INVITE"));
}

TEST_F(CallPlacing, WithoutAChannelNothingIsSentAndNoOtherCallSuffers)
{
    start();
    peer_call first = connect_outgoing();
    // Sets the connected call aside, so that the next number is dialled as a second call on the
    // same line.
    ui.send("hf");
    // Set after the first call has its session, so that the failure hits the second call alone.
    gateway.refused = {scripted_gateway::open};
    ui.dial("300");
    EXPECT_THAT(ui.messages(), Contains("display LINE ERROR"));
    EXPECT_FALSE(peer.has("INVITE"));

    // Goes back to the first call. Its voice flows again only if the failed attempt left its
    // session and its place on the line untouched.
    ui.send("hf");
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(first.rtp()));
}

TEST_F(CallPlacing, AnswerFromAnotherForkTakesOverTheDialogAndTheVoice)
{
    start();
    peer_call placed = place_call();
    // The announcement has an address and a To tag of its own, so an early dialog with another
    // party exists before anybody answers.
    const ipv4_endpoint announcement{peer_media_address, 9000};
    placed.respond(
        183, {{"To: " + placed.invite().header("To") + ";tag=announcer"}, audio_sdp(announcement)});
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(announcement));

    placed.answer();
    // The ACK has to carry the tag of the 200. With the announcer's tag it would miss the phone
    // that answered, which would go on repeating its 200.
    EXPECT_EQ(placed.take("ACK").to_tag(), placed.peer_tag());
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(placed.rtp()));
    // A BYE with the answering phone's tag is matched only if the dialog has dropped the tag
    // announcer.
    EXPECT_EQ(placed.bye().final_status(), 200);
}

TEST_F(CallPlacing, ChallengesAreAnsweredFiveTimes)
{
    start();
    peer_call placed = place_call();
    // Copied before the first challenge, so that the repeats are measured against the original: if
    // it has CSeq 1, they have 2 to 6.
    const sip_text first = placed.invite();
    for (int repeat = 1; repeat <= 5; ++repeat) {
        placed.respond(407, proxy_challenge());
        const sip_text again = placed.take("INVITE");
        EXPECT_EQ(again.cseq(), first.cseq() + repeat);
        EXPECT_EQ(again.header("From"), first.header("From"));
        EXPECT_EQ(again.body(), first.body());
        // The credentials for the new challenge replace the old ones. If they were added instead,
        // the fifth repeat would carry five such headers.
        EXPECT_THAT(again.headers("Proxy-Authorization"), SizeIs(1));
    }
    // The sixth challenge ends the call. Without a limit, a password that the proxy rejects would
    // have the two sides repeat themselves for ever.
    placed.respond(407, proxy_challenge());
    EXPECT_FALSE(placed.has("INVITE"));
    EXPECT_EQ(line().state, line_state::remote_busy);
}

TEST_F(CallPlacing, FiveRedirectsAreFollowedAndTheCallerStaysAnonymous)
{
    start();
    // The underscore in front of the number asks for an anonymous call and is not part of the
    // target.
    peer_call placed = place_call("_200");
    for (int hop = 1; hop <= 5; ++hop) {
        placed.ring();
        placed.respond(302, {{format("Contact: <sip:30%d@%s>", hop, peer.address())}});
        EXPECT_THAT(placed.requests("ACK"), SizeIs(1));
        // From here on placed is the call to the new target, so the next 302 answers the latest
        // INVITE. The targets run from 301 to 305, which are user names here and not statuses.
        placed = peer.take_call();
        EXPECT_THAT(placed.invite().uri(), StartsWith(format("sip:30%d@", hop)));
        EXPECT_THAT(placed.invite().header("From"), StartsWith("Anonymous <sip:anonymous@"));
        // One session for the whole chain: a hop that opened another without closing its own would
        // show up here as a second.
        EXPECT_THAT(gateway.open_sessions(), SizeIs(1));
    }
    // A sixth target is not tried, which also stops two phones that redirect to each other.
    placed.respond(302, {{"Contact: <sip:306@" + peer.address() + ">"}});
    EXPECT_FALSE(peer.has("INVITE"));
    EXPECT_EQ(line().state, line_state::remote_busy);
}

TEST_F(CallPlacing, EachRefusalEndsTheCallWithItsOwnText)
{
    start();
    const std::pair<int, std::string> cases[] = {
        {404, "VACANT NUMBER"}, {503, "LINE BUSY"}, {408, "NO ANSWER"}, {603, "LINE BUSY"},
        {484, "PARTIAL DIAL"},  {301, "LINE BUSY"}, {302, "LINE BUSY"}, // which names no target
    };
    for (const auto& [status, text] : cases) {
        peer_call placed = place_call();
        placed.ring();
        // Drops what dialling and ringing have displayed, so that the text found below comes from
        // the refusal.
        ui.clear();
        placed.respond(status);
        EXPECT_THAT(ui.messages(), Contains("display " + text)) << status;
        EXPECT_THAT(gateway.open_sessions(), IsEmpty()) << status;
        // The refusal has finished the INVITE, so hanging up has nothing left to cancel and no
        // dialog to end.
        ui.hang_up();
        EXPECT_FALSE(placed.has("CANCEL") || placed.has("BYE")) << status;
    }
}

TEST_F(CallPlacing, AnswersThatCrossOurCancelAreAcknowledgedAndEnded)
{
    start();
    // The test answers the CANCEL itself, so that it can accept the INVITE afterwards.
    peer.automatic.erase("CANCEL");
    peer_call placed = place_call();
    placed.ring();
    ui.hang_up();
    // This 200 says that the CANCEL has arrived, not that the INVITE has ended. An answer to the
    // INVITE may still follow.
    peer.respond(placed.take("CANCEL"), 200);
    placed.answer();
    // It is too late to cancel an accepted call, so it is acknowledged under the INVITE's number
    // and then ended by a BYE.
    EXPECT_EQ(placed.take("ACK").cseq(), placed.invite().cseq());
    EXPECT_EQ(placed.take("BYE").to_tag(), placed.peer_tag());
    EXPECT_EQ(line().state, line_state::idle);

    // A second phone accepts when the line is already idle. It has a dialog of its own, so the ACK
    // and BYE sent to the first do nothing for it.
    placed.respond(200, {{"To: " + placed.invite().header("To") + ";tag=fork"}, placed.sdp()});
    EXPECT_EQ(placed.take("ACK").to_tag(), "fork");
    EXPECT_EQ(placed.take("BYE").to_tag(), "fork");
}

/// A CANCEL that overtook its INVITE would find nothing to cancel, and the INVITE would go on to
/// ring with nobody there. So it waits until an answer shows that the INVITE has arrived.
TEST_F(CallPlacing, CallGivenUpBeforeAnyAnswerIsCancelledOnlyOnceOneComes)
{
    const struct {
        int answer; // 0 for none
        std::vector<std::string> then;
    } cases[] = {
        {100, {"CANCEL", "ACK"}}, // the ACK of the 487
        {180, {"CANCEL", "ACK"}}, {183, {"CANCEL", "ACK"}},
        {200, {"ACK", "BYE"}},    {0, {}}, // until the INVITE's own time-out
    };
    for (const auto& [answer, then] : cases) {
        start();
        peer_call placed = place_call();
        ui.hang_up();
        // The line is free for the user at once, although the INVITE is still open on the network.
        EXPECT_EQ(line().state, line_state::idle) << answer;
        EXPECT_FALSE(placed.has("CANCEL")) << answer;

        if (answer != 0)
            placed.respond(answer, {.body = answer == 180 ? "" : placed.sdp()});
        // 32 seconds is 64 times SIP's T1 of 500 ms, after which an INVITE without an answer is
        // given up. By then no case may have a transaction left.
        clock.advance(32s);
        // Checks absence as well as presence: after a 200 there must be an ACK and a BYE, and no
        // CANCEL.
        for (const char* method : {"CANCEL", "ACK", "BYE"})
            EXPECT_EQ(placed.has(method), std::ranges::count(then, method) == 1)
                << answer << ' ' << method;
        EXPECT_EQ(transaction_count(), 0U) << answer;
    }
}

TEST_F(CallPlacing, EveryForkThatAnswersIsAcknowledgedAndAllButTheFirstAreEnded)
{
    scripted_peer& elsewhere = add_peer(); // where the other phones of the callee are
    start();
    peer_call placed = place_call();
    // Makes the phone repeat its INVITE with credentials, which the ACK of a 200 has to carry as
    // well.
    placed.respond(407, proxy_challenge());
    // The Contact points to the other peer, so the ACKs and BYEs for these forks arrive there and
    // do not mix with those of the kept call.
    const auto fork = [&](std::string_view tag) {
        return sip_extras{{format("To: %s;tag=%s", placed.invite().header("To"), tag),
                           format("Contact: <sip:fork@%s>", elsewhere.address())},
                          placed.sdp()};
    };
    placed.answer();
    for (const std::string_view tag : {"second", "second", "third"})
        placed.respond(200, fork(tag));

    std::vector<std::string> acknowledged;
    std::vector<std::string> ended;
    for (const sip_text& ack : elsewhere.requests("ACK"))
        acknowledged.push_back(ack.to_tag());
    for (const sip_text& bye : elsewhere.requests("BYE"))
        ended.push_back(bye.to_tag());
    // The repeated "second" stands for a 200 sent again because its ACK was lost. It needs another
    // ACK, but its call has been ended already and gets no second BYE.
    EXPECT_THAT(acknowledged, ElementsAre("second", "second", "third"));
    EXPECT_THAT(ended, ElementsAre("second", "third"));
    const sip_text ack = elsewhere.take("ACK");
    EXPECT_EQ(ack.cseq(), placed.invite().cseq());
    EXPECT_EQ(ack.header("Proxy-Authorization"), placed.invite().header("Proxy-Authorization"));

    // A copy of the first answer that outlives our ACK still belongs to the call that we keep.
    clock.advance(11s);
    placed.answer();
    EXPECT_THAT(placed.requests("ACK"), SizeIs(2)); // of the challenge and of the answer
    // The late copy has the tag of the kept call. Taken for one more fork, it would make the phone
    // hang up on the callee.
    EXPECT_FALSE(placed.has("BYE"));
    EXPECT_EQ(line().state, line_state::connected);
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(placed.rtp()));
}

TEST_F(CallPlacing, EndingAnotherForkLeavesTheKeptCallAsItWas)
{
    scripted_peer& elsewhere = add_peer();
    start();
    ui.send("RPID Sales");
    peer_call placed = place_call();
    placed.answer();
    placed.respond(200, {{format("To: %s;tag=other", placed.invite().header("To")),
                          format("Contact: <sip:fork@%s>", elsewhere.address())},
                         placed.sdp()});
    // The rest means nothing unless the other fork has really been ended, so a failure stops the
    // test here.
    ASSERT_EQ(elsewhere.take("BYE").to_tag(), "other");

    // Holding sends a re-INVITE, whose headers show what the kept call still remembers.
    ui.send(":hold");
    EXPECT_EQ(placed.take("re-INVITE").header("Remote-Party-ID"),
              placed.invite().header("Remote-Party-ID"));
    // The comparison above would also hold if both headers were empty, so the name itself is
    // checked too.
    EXPECT_THAT(placed.invite().header("Remote-Party-ID"), StartsWith(R"("Sales")"));
}

TEST_F(CallPlacing, AnswerWithoutAUsableDescriptionIsAcknowledgedAndEndsTheCall)
{
    start();
    std::string secure = audio_sdp();
    // The 7 is the length of "RTP/AVP". In the list below, payload 9 is G.722, which the phone
    // does not offer.
    secure.replace(secure.find("RTP/AVP"), 7, "RTP/SAVP");
    // A softphone that insists on SRTP refuses our one line with port 0.
    const std::string bodies[] = {"", "no description", audio_sdp({peer_media_address, 0}, "0"),
                                  audio_sdp({peer_media_address, 4000}, "9 101"), secure};
    for (const std::string& body : bodies) {
        peer_call placed = place_call();
        placed.ring();
        ui.clear();
        placed.respond(200, {.body = std::string(body)});
        // Even a useless 200 must be acknowledged, or the peer repeats it. It has also set up a
        // dialog, which takes a BYE to end.
        EXPECT_EQ(placed.take("ACK").cseq(), placed.invite().cseq()) << body;
        EXPECT_EQ(placed.take("BYE").to_tag(), placed.peer_tag()) << body;
        EXPECT_THAT(ui.messages(), Contains("display LINE BUSY")) << body;
        EXPECT_EQ(line().state, line_state::remote_busy) << body;
        EXPECT_THAT(gateway.open_sessions(), IsEmpty()) << body;
        ui.hang_up();
        // The BYE was taken above, so one found here would be a second for the same call.
        EXPECT_FALSE(placed.has("BYE")) << body;
    }
}

TEST_F(CallPlacing, AnswerOnHoldIsAcknowledgedOnceAndGetsItsVoiceWhenResumed)
{
    start();
    // The answer may find a call that has not rung, one that rings, or one whose early media
    // already has somewhere to send voice.
    for (const int before : {100, 180, 183}) {
        peer_call placed = place_call();
        placed.respond(before, {.body = before == 183 ? placed.sdp() : ""});
        placed.respond(200, {.body = audio_sdp({ipv4_any, 4000})});
        // The peer's own re-INVITE brings the real address. We answer that one, so the single ACK
        // expected below is for the first 200.
        EXPECT_EQ(placed.resume().final_status(), 200);

        EXPECT_EQ(line().state, line_state::connected) << before;
        EXPECT_THAT(placed.requests("ACK"), SizeIs(1)) << before;
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(placed.rtp())) << before;
        ui.hang_up();
    }
}

} // namespace
} // namespace pvx::test
