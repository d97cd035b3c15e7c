// Changing a call that is up, from either side: hold, resume, a new address, and fax.
#include "tests/scenario/dolcan/support/call_checks.h"

namespace pvx::test {
namespace {

using Reinvite = Scenario;

// A second media endpoint, meant to differ from c.rtp(), so that voice_goes_to shows which
// description the phone followed last. The test with the bad port searches the text built from it
// for the digits 7000, so a new port here has to be carried over there.
constexpr ipv4_endpoint elsewhere{{0xC0000263}, 7000};

// Splits everything from "o=" onwards into words, so word 0 is still "o=" joined to the user name.
// In "o=- 17 3 IN IP4 host" word 1 is the session id 17 and word 2 the version 3. Without an
// origin line find returns npos and substr throws. The result is a view, to be used while the text
// behind it lives.
std::string_view origin_word(const std::string& body, std::size_t word)
{
    return words(std::string_view(body).substr(body.find("o="))).at(word);
}

std::uint32_t version_of(const sip_text& message)
{
    return to_unsigned(origin_word(message.body(), 2));
}

// Copies the word, so the result can be kept and compared after the text that origin_word looks
// into is gone.
std::string session_of(const sip_text& message)
{
    return std::string(origin_word(message.body(), 1));
}

// The user's hold is announced in two ways at once, by the zero address and by sendonly, and the
// resume has to drop both. The peer answers these re-INVITEs by itself here, so the test reads
// what the phone sent and never responds by hand.
TEST_F(Reinvite, HoldAndResumeOfACallThatCameInAreAcknowledgedByTheirOwnNumbers)
{
    start();
    peer_call c = connect_incoming();
    ui.send(":hold");
    const sip_text hold = c.take("re-INVITE");
    EXPECT_THAT(hold.body(), AllOf(HasSubstr("c=IN IP4 0.0.0.0\r\n"), HasSubstr("a=sendonly\r\n")));
    EXPECT_EQ(c.take("ACK").cseq(), hold.cseq());
    EXPECT_THAT(voice_goes_to(gateway), IsEmpty());

    ui.send(":hold");
    const sip_text resume = c.take("re-INVITE");
    EXPECT_GT(resume.cseq(), hold.cseq());
    EXPECT_EQ(c.take("ACK").cseq(), resume.cseq());
    EXPECT_THAT(resume.body(), AllOf(HasSubstr("c=IN IP4 127.0.0.1"), Not(HasSubstr("sendonly"))));
    // One version counter serves answers and offers alike: if our 200 to the peer's INVITE said 5,
    // the hold we offer says 6 and the resume 7. A peer may take an unchanged version to mean an
    // unchanged description, so a repeated number could leave the hold unnoticed.
    EXPECT_EQ(version_of(hold), version_of(c.final_answer()) + 1);
    EXPECT_EQ(version_of(resume), version_of(hold) + 1);
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(c.rtp()));
}

// The piece "only" catches sendonly and recvonly together. An explicit a=sendrecv would still
// pass, which is right, because it means the same as no direction at all.
const auto no_direction = AllOf(Not(HasSubstr("only")), Not(HasSubstr("inactive")));

/// The description with this attribute for the whole session, ahead of the media.
std::string for_session(std::string_view sdp, std::string_view attribute)
{
    // What stands ahead of the first media line holds for the session, while text appended to a
    // description belongs to its last media line. That is why tests append an attribute for the
    // one and call this for the other. The attribute must bring its own line end, and a text
    // without "m=" makes the second substr throw.
    const std::size_t media = sdp.find("m=");
    return format("%s%s%s", sdp.substr(0, media), attribute, sdp.substr(media));
}

// A peer that only sends leaves us only to receive, so sendonly is answered by recvonly, while
// inactive is its own mirror. The third offer says sendonly for the whole session and must have
// the same effect as the first, which says it on the media line.
TEST_F(Reinvite, PeerThatHoldsByDirectionIsHeldAndAnsweredWithItsMirror)
{
    start();
    peer_call c = connect_outgoing();
    const std::pair<std::string, std::string_view> holds[] = {
        {c.sdp() + "a=sendonly\r\n", "a=recvonly\r\n"},
        {c.sdp() + "a=inactive\r\n", "a=inactive\r\n"},
        {for_session(c.sdp(), "a=sendonly\r\n"), "a=recvonly\r\n"},
    };
    // The resume at the end of a pass brings the call back to connected, so the next offer has to
    // cause the hold anew and cannot profit from the one before.
    for (const auto& [offer, answer] : holds) {
        EXPECT_THAT(c.reinvite(offer).final_answer().body(), HasSubstr(answer)) << offer;
        EXPECT_EQ(line().state, line_state::held) << offer;
        EXPECT_THAT(ui.take(), Contains("music")) << offer;
        EXPECT_THAT(voice_goes_to(gateway), IsEmpty()) << offer;

        EXPECT_THAT(c.resume().final_answer().body(), no_direction);
        EXPECT_EQ(line().state, line_state::connected) << offer;
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(c.rtp())) << offer;
    }

    // The media line's own direction overrides the session's.
    c.reinvite(for_session(c.sdp(), "a=inactive\r\n") + "a=sendrecv\r\n");
    EXPECT_EQ(line().state, line_state::connected);
    ui.hang_up();

    // An answer that holds the call we place is one too.
    place_call().respond(200, {.body = audio_sdp({peer_media_address, 4000}) + "a=inactive\r\n"});
    // A hold that comes in the 200 to our first INVITE has a state of its own, distinct from the
    // held that a re-INVITE gives above.
    EXPECT_EQ(line().state, line_state::held_on_dialing);
}

// Two holds are in play here, the user's and the peer's, and neither may cancel the other.
// Whatever the peer offers, the line stays in holding and no voice leaves until the user sends the
// second ":hold".
TEST_F(Reinvite, FarEndCannotTakeBackACallThatTheUserHolds)
{
    start();
    peer_call c = connect_incoming();
    ui.send(":hold");
    c.take("re-INVITE");
    // Our side of the answer is sendonly while the user holds. A plain offer therefore gets
    // sendonly, but one that holds as well, by direction or by the zero address, leaves nothing in
    // either direction and gets inactive. The plain offer comes again at the end to show that
    // inactive does not stick.
    const std::pair<std::string, std::string_view> offers[] = {
        {c.sdp(), "a=sendonly\r\n"}, // a session refresh
        {c.sdp() + "a=sendonly\r\n", "a=inactive\r\n"},
        {audio_sdp({ipv4_any, c.rtp().port}), "a=inactive\r\n"},
        {c.sdp(), "a=sendonly\r\n"},
    };
    for (const auto& [offer, answer] : offers) {
        EXPECT_THAT(c.reinvite(offer).final_answer().body(), HasSubstr(answer)) << offer;
        EXPECT_EQ(line().state, line_state::holding) << offer;
        EXPECT_THAT(voice_goes_to(gateway), IsEmpty()) << offer;
    }

    // The INVITE has no description, so the phone makes the offer in its 200 and the peer's answer
    // belongs in the ACK. The automatic ACK is switched off to let the test send one with that
    // body.
    peer.acknowledges = false;
    const sip_text offer = c.request("INVITE").final_answer();
    EXPECT_THAT(offer.body(), HasSubstr("a=sendonly\r\n"));
    peer.ack(offer, {.body = c.sdp() + "a=recvonly\r\n"});
    peer.acknowledges = true;
    EXPECT_EQ(line().state, line_state::holding);
    EXPECT_THAT(voice_goes_to(gateway), IsEmpty());

    // The peer's last word was recvonly, given as the answer to a held offer. It must not limit
    // the resume, which offers both directions again.
    ui.send(":hold");
    EXPECT_THAT(c.take("re-INVITE").body(), AllOf(HasSubstr("c=IN IP4 127.0.0.1"), no_direction));
    EXPECT_EQ(line().state, line_state::connected);
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(c.rtp()));
}

// With first at version 5, the refresh stays at 5 since nothing in our description changed, the
// held answer says 6, the resumed one 7, and our own hold offer 8. The session id is the same in
// all of them.
TEST_F(Reinvite, DescriptionsOfACallKeepItsSessionAndCountTheirChanges)
{
    start();
    peer_call c = connect_incoming();
    const auto answer_to = [&](const std::string& offer) {
        // Time passes ahead of each new description, so a session id or version read from the
        // clock at that moment would differ from what is expected below.
        clock.advance(5s);
        return c.reinvite(offer).final_answer();
    };
    const sip_text first = c.final_answer();
    const sip_text refreshed = answer_to(c.sdp());
    const sip_text held = answer_to(c.sdp() + "a=sendonly\r\n");
    const sip_text resumed = answer_to(c.sdp());
    clock.advance(5s);
    ui.send(":hold");
    const sip_text ours = c.take("re-INVITE");

    for (const sip_text* later : {&refreshed, &held, &resumed, &ours})
        EXPECT_EQ(session_of(*later), session_of(first)) << later->body();
    EXPECT_EQ(version_of(refreshed), version_of(first));
    EXPECT_EQ(version_of(held), version_of(first) + 1);
    EXPECT_EQ(version_of(resumed), version_of(held) + 1);
    EXPECT_EQ(version_of(ours), version_of(resumed) + 1);
}

// The user's hold key toggles, so rounds 0, 2, 4 and 6 hold and rounds 1, 3, 5 and 7 resume. After
// eight rounds the call is up again, which is why voice is expected at the end.
TEST_F(Reinvite, ChallengedOnesAreRepeatedAsTheyWereHoweverManyThereAre)
{
    start();
    peer_call c = connect_outgoing();
    peer.automatic.erase("re-INVITE");
    for (int round = 0; round < 8; ++round) {
        ui.send(":hold");
        const sip_text first = c.take("re-INVITE");
        peer.respond(first, 407, proxy_challenge());
        const sip_text again = c.take("re-INVITE");
        EXPECT_EQ(again.body(), first.body());
        EXPECT_EQ(again.cseq(), first.cseq() + 1);
        // A repeat with credentials is a new transaction, so it needs a higher sequence number and
        // a fresh branch. With the old branch the peer would take it for a retransmission of the
        // request that it has already refused.
        EXPECT_NE(again.branch(), first.branch());
        EXPECT_NE(again.header("Proxy-Authorization"), "");
        peer.respond(again, 200, {.body = c.sdp()});
        // The 407 is acknowledged too, under the number of the first request. Looking at the
        // newest ACK, not the next one untaken, finds the one that belongs to the 200.
        EXPECT_EQ(c.requests("ACK").back().cseq(), again.cseq());
    }
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(c.rtp()));
}

// The user holds and resumes before the peer has answered anything, so two re-INVITEs are open
// together. The 200 to the older one must still be acknowledged under its own number, or the peer
// would go on repeating it, but what counts for the voice is the answer to the newer.
TEST_F(Reinvite, OvertakenHoldIsStillAcknowledgedAndTheVoiceFollowsTheLastAnswer)
{
    start();
    peer_call c = connect_outgoing();
    peer.automatic.erase("re-INVITE");
    ui.send(":hold");
    ui.send(":hold");
    const sip_text hold = c.take("re-INVITE"), resume = c.take("re-INVITE");

    peer.respond(hold, 200, {.body = c.sdp()});
    const sip_text ack = c.take("ACK");
    EXPECT_EQ(ack.cseq(), hold.cseq());
    // Our offer went out in the re-INVITE and the 200 answered it, so the ACK has nothing left to
    // describe.
    EXPECT_EQ(ack.body(), "");
    peer.respond(resume, 200, {.body = audio_sdp(elsewhere)});
    EXPECT_EQ(c.take("ACK").cseq(), resume.cseq());
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(elsewhere));
}

TEST_F(Reinvite, RefusedHoldCanBeTakenBackUnlessThePeerIsGone)
{
    start();
    // Zero is no SIP status, so it can mark the case in which the peer stays silent.
    constexpr int never = 0;
    const std::pair<int, bool> cases[] = {{488, true}, {500, true}, {481, false}, {never, false}};
    peer.automatic.erase("re-INVITE");
    for (const auto& [status, survives] : cases) {
        peer_call c = connect_outgoing();
        ui.send(":hold");
        if (const sip_text hold = c.take("re-INVITE"); status != never)
            peer.respond(hold, status);
        // A request without an answer is given up after 64 times 500 ms, that is 32 s, so 33 s is
        // just enough for the silent case. The wait also gives a call that was refused with 488 or
        // 500 time to end wrongly.
        clock.advance(33s);
        EXPECT_EQ(c.ended(), !survives) << status;

        if (survives) {
            ui.send(":hold");
            peer.respond(c.take("re-INVITE"), 200, {.body = c.sdp()});
            EXPECT_THAT(voice_goes_to(gateway), ElementsAre(c.rtp())) << status;
        }
        // This runs for the calls that have ended as well: hanging up after a 481 or a time-out
        // must leave no media session behind, and it frees the line for the next case.
        ui.hang_up();
        EXPECT_THAT(gateway.open_sessions(), IsEmpty()) << status;
    }
}

// A refused hold leaves a call that still works, but a refused resume leaves one that can carry no
// voice, so the phone gives it up with a single BYE.
TEST_F(Reinvite, RefusedResumeEndsTheCallOnceEvenInAModeWithoutARowForIt)
{
    for (const char* mode : {"0", "3"}) {
        start({"--mode", mode});
        peer_call c = connect_outgoing();
        // Set anew in each round, because the 503 further down is still in place when a round ends
        // and the hold has to succeed first.
        peer.automatic["re-INVITE"] = 200;
        ui.send(":hold");
        peer.automatic["re-INVITE"] = 503;
        ui.send(":hold");
        EXPECT_THAT(c.requests("BYE"), SizeIs(1)) << mode;
        EXPECT_EQ(line().state, line_state::call_end) << mode;
    }
}

// A peer that accepts our offer but none of its voice leaves the call nothing to carry.
TEST_F(Reinvite, AnswerThatRefusesAllOurVoiceEndsTheCallAsARefusedOne)
{
    start();
    // The first answer closes the audio line with port 0. The second keeps it open but names a
    // secure profile that we did not offer, which is no acceptance of our line either.
    const std::string answers[] = {audio_sdp({elsewhere.address, 0}, "0"),
                                   in_profile(audio_sdp(elsewhere), "RTP/SAVP")};
    peer.automatic.erase("re-INVITE");
    // Without holding, the hold itself meets the bad answer; with it, the hold is accepted first
    // and the resume meets the bad answer. Both must end alike.
    for (const bool holding : {false, true}) {
        for (const std::string& answer : answers) {
            peer_call c = connect_outgoing();
            if (holding) {
                ui.send(":hold");
                peer.respond(c.take("re-INVITE"), 200, {.body = c.sdp()});
                c.take("ACK");
            }
            ui.clear();
            ui.send(":hold");
            const sip_text reinvite = c.take("re-INVITE");
            peer.respond(reinvite, 200, {.body = answer});
            // A 200 has to be acknowledged even when its description is of no use, so the ACK is
            // expected along with the BYE.
            EXPECT_EQ(c.take("ACK").cseq(), reinvite.cseq()) << answer;
            EXPECT_THAT(c.requests("BYE"), SizeIs(1)) << answer;
            EXPECT_EQ(line().state, line_state::call_end) << answer;
            EXPECT_THAT(ui.messages(), Contains("display CALL END")) << answer;
            EXPECT_THAT(gateway.open_sessions(), IsEmpty()) << answer;
            // The call is over by now, so hanging up just clears the line. The count of BYEs is
            // checked again to see that no second one goes out.
            ui.hang_up();
            EXPECT_THAT(c.requests("BYE"), SizeIs(1)) << answer;
        }
    }
}

TEST_F(Reinvite, AckWithoutAnAnswerThatTakesOurVoiceEndsTheCall)
{
    start();
    // The last brings no answer at all.
    const std::string answers[] = {audio_sdp({elsewhere.address, 0}, "0"),
                                   in_profile(audio_sdp(elsewhere), "RTP/SAVP"), ""};
    for (const bool in_call : {false, true}) {
        for (const std::string& answer : answers) {
            // Our offer goes in the 200: to an INVITE without one, or to an empty re-INVITE.
            peer_call c = in_call ? connect_incoming() : peer.invite_without_offer();
            // This has to come after connect_incoming, whose own 200 needs the automatic ACK, and
            // before the lift, whose 200 the test wants to acknowledge by hand with the chosen
            // answer.
            peer.acknowledges = false;
            if (!in_call)
                ui.lift();
            const sip_text offer = in_call ? c.request("INVITE").final_answer() : c.final_answer();
            ui.clear();
            peer.ack(offer, {.body = answer});
            EXPECT_THAT(c.requests("BYE"), SizeIs(1)) << answer;
            EXPECT_EQ(line().state, line_state::call_end) << answer;
            EXPECT_THAT(ui.messages(), IsSupersetOf({"display CALL END", "bz"})) << answer;
            EXPECT_THAT(gateway.open_sessions(), IsEmpty()) << answer;
            ui.hang_up();
            // Switched back on at the end of the pass, since connect_incoming in a later pass
            // depends on it.
            peer.acknowledges = true;
        }
    }
}

// With --link-test the phone answers an empty re-INVITE by a 200 without a description. No offer
// was made, so a bare ACK is complete, whereas in the test above the lack of an answer ends the
// call.
TEST_F(Reinvite, EmptyReinviteThatTestsTheLinkWantsNoAnswerInItsAck)
{
    start({"--link-test"});
    peer_call c = connect_incoming();
    peer.acknowledges = false;
    const sip_text ours = c.request("INVITE").final_answer();
    EXPECT_EQ(ours.status(), 200);
    EXPECT_EQ(ours.body(), "");
    peer.ack(ours);
    EXPECT_THAT(c.requests("BYE"), IsEmpty());
    EXPECT_EQ(line().state, line_state::connected);
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(c.rtp()));
    peer.acknowledges = true;
}

// Here the 200 to the first INVITE does carry an offer, even with --link-test, and the ACK must
// deliver the answer. The INVITE is numbered 0, so zero has to work as a sequence number like any
// other and cannot mean that no answer is awaited.
TEST_F(Reinvite, AckThatCountsFromZeroBringsTheAnswerToOurOfferWhileTheLinkIsTested)
{
    start({"--link-test"});
    peer.acknowledges = false;
    peer_call c = peer.invite_without_offer("101", {{"CSeq: 0 INVITE"}});
    ui.lift();
    peer.ack(c.final_answer(), {.body = audio_sdp(elsewhere)});
    EXPECT_THAT(c.requests("BYE"), IsEmpty());
    EXPECT_EQ(line().state, line_state::connected);
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(elsewhere));

    // The link test that follows still wants no answer in its ACK.
    peer.ack(c.request("INVITE").final_answer());
    EXPECT_THAT(c.requests("BYE"), IsEmpty());
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(elsewhere));
    peer.acknowledges = true;
}

// Both sides send a re-INVITE at once. The phone accepts the peer's while its own is open, and the
// peer turns ours down with 491, which means that a request is pending. That must not be treated
// as a refused hold, not even in mode 5.
TEST_F(Reinvite, CallSurvivesOursCrossingThePeers)
{
    // Mode 5 takes a call back when its hold is refused.
    for (const char* mode : {"0", "5"}) {
        start({"--mode", mode});
        peer_call c = connect_outgoing();
        peer.automatic.erase("re-INVITE");
        ui.send(":hold");
        const sip_text ours = c.take("re-INVITE");
        EXPECT_EQ(c.reinvite(audio_sdp(elsewhere)).final_status(), 200);
        peer.respond(ours, 491);

        // The user still holds the call, and takes it back to the place of the peer's offer.
        EXPECT_FALSE(c.ended());
        EXPECT_EQ(line().state, line_state::holding) << mode;
        EXPECT_THAT(voice_goes_to(gateway), IsEmpty()) << mode;
        ui.send(":hold");
        peer.respond(c.take("re-INVITE"), 200, {.body = audio_sdp(elsewhere)});
        EXPECT_EQ(line().state, line_state::connected) << mode;
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(elsewhere)) << mode;
        ui.hang_up();
    }
}

TEST_F(Reinvite, VoiceGoesWhereThePeersLatestOfferSays)
{
    start();
    peer_call c = connect_outgoing();
    // Statuses are compared as a whole list, so a 100 has to come first and no further response
    // may follow the 200.
    EXPECT_THAT(c.hold().statuses(), ElementsAre(100, 200));
    EXPECT_THAT(voice_goes_to(gateway), IsEmpty());
    c.reinvite(audio_sdp(elsewhere, "18"));
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(elsewhere));
    EXPECT_EQ(gateway.last_session().channel().codec.name, "g729a");

    c.resume();
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(c.rtp()));

    peer.acknowledges = false;
    const sip_text offer = c.request("INVITE").final_answer();
    // The call has just used a single codec, yet an offer made on request lists the full set
    // again, so the peer is free to choose anew.
    EXPECT_THAT(offer.body(), HasSubstr("m=audio 20000 RTP/AVP 0 8 18 4 3\r\n"));
    peer.ack(offer, {.body = audio_sdp(elsewhere)});
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(elsewhere));
}

TEST_F(Reinvite, PeersHoldThatArrivesAfterItsResumeIsRefused)
{
    start();
    peer_call c = connect_outgoing();
    // Sends the hold to another port, where the phone does not see it, while the peer still
    // numbers and keeps it. Once the address is restored, the resume takes a higher number, and
    // the stored text then arrives as a late request with a lower one. SIP asks for a 500 in that
    // case, and the resumed call must stay as it is.
    const ipv4_endpoint phone_address = std::exchange(peer.phone, {ipv4_loopback, 9});
    const peer_request delayed = c.hold();
    peer.phone = phone_address;

    EXPECT_EQ(c.resume().final_status(), 200);
    peer.send(delayed.message.text);
    EXPECT_EQ(delayed.final_status(), 500);
    EXPECT_EQ(line().state, line_state::connected);
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(c.rtp()));
}

TEST_F(Reinvite, NewContactOnEitherSidesReinviteIsWhereTheCallGoesOn)
{
    scripted_peer& moved = add_peer();
    start();
    const sip_extras moved_contact = {{format("Contact: <sip:moved@%s>", moved.address())},
                                      audio_sdp()};
    // The new Contact arrives by two ways: in the peer's own re-INVITE, and in its 200 to ours. In
    // the second the ACK for that very 200 must already go to the new place.
    const std::function<peer_call()> refreshes[] = {
        [&] {
            peer_call c = connect_incoming();
            c.request("INVITE", moved_contact);
            return c;
        },
        [&] {
            peer_call c = connect_outgoing();
            peer.automatic.erase("re-INVITE");
            ui.send(":hold");
            peer.respond(c.take("re-INVITE"), 200, moved_contact);
            peer.automatic["re-INVITE"] = 200;
            EXPECT_EQ(moved.take("ACK").call_id(), c.call_id());
            ui.send(":hold");
            EXPECT_EQ(moved.take("re-INVITE").call_id(), c.call_id());
            return c;
        },
    };
    for (const auto& refresh : refreshes) {
        const peer_call c = refresh();
        ui.hang_up();
        EXPECT_EQ(moved.take("BYE").call_id(), c.call_id());
        // The BYE goes to the new contact alone; the place where the call began must not get one
        // as well.
        EXPECT_FALSE(c.has("BYE"));
    }
}

TEST_F(Reinvite, CallThatWeHoldIsHeardOnlyOnceTheUserIsThere)
{
    start();
    peer_call held = connect_outgoing();
    ui.send("hf");
    ui.dial("300");
    peer_call other = peer.take_call();
    other.answer();
    // The user is talking to the other party, so the peer cannot bring the held call back by
    // itself and is refused with 403.
    EXPECT_EQ(held.resume().final_status(), 403);
    ui.hang_up();

    EXPECT_EQ(held.hold().final_status(), 200);
    EXPECT_EQ(line().state, line_state::idle);
    EXPECT_EQ(line().cur_call, nullptr);

    held.reinvite(audio_sdp(elsewhere));
    // The user has hung up, so a new offer from the held party does not open the voice. The line
    // waits in retrieving until the phone is lifted, and the voice then goes to the address of
    // that last offer.
    EXPECT_EQ(line().state, line_state::retrieving);
    EXPECT_THAT(voice_goes_to(gateway), IsEmpty());
    ui.lift();
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(elsewhere));
}

// Fax was not enabled at the start, so both fax offers get 488 and the voice goes on. A body that
// is no description at all is a different matter: it gets 400 and the call ends.
TEST_F(Reinvite, UnusableOfferEndsTheCallButUnwantedFaxDoesNot)
{
    start();
    peer_call c = connect_incoming();
    EXPECT_EQ(c.reinvite(fax_sdp(5000)).final_status(), 488);
    EXPECT_EQ(c.reinvite(fax_sdp(5000, "m=audio 0 RTP/AVP 0\r\n")).final_status(), 488);
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(c.rtp()));

    EXPECT_EQ(c.reinvite("no description").final_status(), 400);
    EXPECT_TRUE(c.has("BYE"));
}

TEST_F(Reinvite, OfferThatThePhoneCannotTakeIsNotAcceptableHereAndTheCallGoesOn)
{
    gateway.codecs = {"ulaw", "alaw"}; // as on a workstation
    start();
    peer_call c = connect_incoming();
    ui.clear();
    std::string bad_port = audio_sdp(elsewhere, "0");
    // Makes the port 70000, beyond the 65535 that 16 bits can hold. Cutting it down to 16 bits
    // would give 4464, a port that looks usable, so the offer has to be refused as a whole.
    bad_port.replace(bad_port.find("7000"), 4, "70000");
    const std::string offers[] = {audio_sdp(elsewhere, "18"),
                                  audio_sdp({elsewhere.address, 0}, "0"), bad_port,
                                  srtp_offer(elsewhere)};
    for (const std::string& offer : offers) {
        EXPECT_THAT(c.reinvite(offer).statuses(), ElementsAre(100, 488)) << offer;
        EXPECT_EQ(line().state, line_state::connected) << offer;
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(c.rtp())) << offer;
    }
    // Checked after all four offers: the user sees nothing of a refused one, and the resume below
    // shows that the call still takes a good one.
    EXPECT_THAT(ui.messages(), IsEmpty());
    EXPECT_FALSE(c.has("BYE"));
    EXPECT_EQ(c.resume().final_status(), 200);
    c.bye();
}

// The user has hung up and the call lives on just until the transfer is reported done. Its fax
// offer is still accepted, but the line must show nothing of it. The BYE comes with the NOTIFY of
// the 200.
TEST_F(Reinvite, FaxOnACallThatATransferHasTakenLeavesTheLineAlone)
{
    start({"--syscfg", "--t38"});
    peer_call first = connect_incoming();
    ui.send(":transfer");
    ui.dial("300");
    ui.hang_up();
    peer.respond(first.take("REFER"), 202);
    ui.clear();
    EXPECT_EQ(first.reinvite(fax_sdp(5000)).final_status(), 200);
    EXPECT_THAT(ui.messages(), IsEmpty());
    first.notify(200);
    EXPECT_TRUE(first.has("BYE"));
}

TEST_F(Reinvite, PhoneThatGetsNoChannelForFaxFailsTheOfferWith500)
{
    start({"--syscfg", "--t38"});
    peer_call fax = connect_incoming();
    // The offer is fine here and the fault lies on our side, so the status is 500 and the call
    // ends, unlike an unwanted fax, which gets 488 and leaves the voice alone.
    gateway.refused = {scripted_gateway::open};
    EXPECT_THAT(fax.reinvite(fax_sdp(5000)).statuses(), ElementsAre(100, 500));
    EXPECT_TRUE(fax.has("BYE"));
}

TEST_F(Reinvite, PeerTurnsToFax)
{
    start({"--syscfg", "--t38"});
    peer_call c = connect_outgoing();
    const sip_text answer =
        c.reinvite(fax_sdp(5000, "a=T38FaxUdpEC:t38UDPFEC\r\na=t38faxmaxdatagram:400\r\n"
                                 "a=T38FaxRateManagement:localTCF\r\n"))
            .final_answer();
    EXPECT_THAT(answer.body(), HasSubstr("m=image 20000 udptl t38\r\n"));
    EXPECT_THAT(ui.messages(), Contains("T38"));
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(ipv4_endpoint{peer_media_address, 5000}));
    // The 400 is the datagram limit from the offer, which writes that attribute in lower case to
    // show that its spelling does not matter.
    EXPECT_THAT(gateway.last_session().channel().codec,
                testing::FieldsAre("t38fax", 0, 1, 1, 0, 400, 1, 0));
}

TEST_F(Reinvite, FaxAnswerKeepsTheOffersLinesInTheirOrderAndTakesTheImageLine)
{
    start({"--syscfg", "--t38"});
    const std::string closed_audio = "m=audio 0 RTP/AVP 0\r\n";
    // The answer's lines before and after the one that takes the fax.
    const struct {
        std::string offer, before, after;
    } cases[] = {
        {for_session(fax_sdp(5000), closed_audio), closed_audio, ""},
        {fax_sdp(5000, closed_audio), "", closed_audio},
        {for_session(fax_sdp(5000), "m=audio 4000 RTP/AVP 8 0\r\n"), "m=audio 0 RTP/AVP 8\r\n", ""},
    };
    // In the third case the audio line is open, but the fax is taken instead, so the answer closes
    // that line with port 0 and keeps just its first format, 8. A line may not be dropped, since
    // the peer matches answer lines to offer lines by position.
    for (const auto& [offer, before, after] : cases) {
        peer_call c = connect_outgoing();
        // Read before the re-INVITE, while the channel still carries voice, so the answer passes
        // only if the fax keeps the local port of the voice.
        const std::string taken =
            format("m=image %d udptl t38\r\n", gateway.last_session().channel().local.port);
        EXPECT_THAT(c.reinvite(offer).final_answer().body(),
                    testing::EndsWith("t=0 0\r\n" + before + taken + after))
            << offer;
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(ipv4_endpoint{peer_media_address, 5000}))
            << offer;
        EXPECT_EQ(gateway.last_session().channel().codec.name, "t38fax") << offer;
        ui.hang_up();
    }

    // With no image line open there is none to take, and the voice goes on.
    peer_call c = connect_outgoing();
    EXPECT_EQ(c.reinvite(fax_sdp(0, closed_audio)).final_status(), 488);
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(c.rtp()));
    EXPECT_EQ(line().state, line_state::connected);
}

TEST_F(Reinvite, LineThatThePeerHasClosedCountsForNothingOnTheWayToFaxAndBack)
{
    start({"--syscfg", "--t38"});
    peer_call c = connect_outgoing();
    // The closed audio line has a zero address, which on an open line would mean a hold. Here it
    // must not stop the fax.
    c.reinvite(fax_sdp(5000, "m=audio 0 RTP/AVP 0\r\nc=IN IP4 0.0.0.0\r\n"));
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(ipv4_endpoint{peer_media_address, 5000}));

    const sip_text answer = c.reinvite(c.sdp() + "m=image 0 udptl t38\r\n").final_answer();
    EXPECT_THAT(answer.body(), AllOf(HasSubstr(" RTP/AVP 0 8\r\n"), HasSubstr("m=image 0 ")));
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(c.rtp()));
    EXPECT_EQ(gateway.last_session().channel().codec.name, "ulaw");
}

TEST_F(Reinvite, WeOfferFaxAndKeepTheVoiceWhenItIsRefused)
{
    start({"--syscfg", "--t38"});
    peer_call c = connect_incoming();
    peer.automatic.erase("re-INVITE");
    ui.send("ced");
    peer.respond(c.take("re-INVITE"), 488);
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(c.rtp()));
    ui.send("ced");
    // A 200 that closes the image line refuses the fax as much as the 488 did, and the voice has
    // to go on in the same way.
    peer.respond(c.take("re-INVITE"), 200, {.body = fax_sdp(0)});
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(c.rtp()));

    ui.send("ced");
    const sip_text offer = c.take("re-INVITE");
    EXPECT_THAT(offer.body(), HasSubstr("m=image 20000 udptl t38\r\n"));
    peer.respond(offer, 200, {.body = fax_sdp(5000)});
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(ipv4_endpoint{peer_media_address, 5000}));
    EXPECT_EQ(gateway.last_session().channel().codec.name, "t38fax");
    EXPECT_EQ(gateway.last_session().channel().codec.bit_rate, 0U);
}

} // namespace
} // namespace pvx::test
