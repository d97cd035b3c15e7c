// Offers, answers and what the gateway is told of them, and the keys that travel beside the voice.
#include "tests/scenario/dolcan/support/call_checks.h"

namespace pvx::test {
namespace {

using CallMedia = Scenario;
using testing::AllOf;
using testing::EndsWith;

std::string description(std::string_view media)
{
    return format("v=0\r\no=peer 1 1 IN IP4 192.0.2.10\r\ns=-\r\nc=IN IP4 192.0.2.10\r\n"
                  "t=0 0\r\n%s",
                  media);
}

/// The two ways in which a peer puts an offer to the phone, each giving the phone's answer: a call,
/// which the user takes, and a re-INVITE in a call that has come in.
const struct {
    const char* name;
    // A plain function pointer can hold only lambdas that capture nothing, so the rig is passed
    // in. Both ways leave the call up, and the caller has to hang up before using the next one.
    sip_text (*answer)(dolcan_rig& rig, const std::string& offer);
} offer_ways[] = {
    {"INVITE",
     [](dolcan_rig& rig, const std::string& offer) {
         const peer_call c = rig.peer.invite("101", {.body = offer});
         rig.ui.lift();
         return c.final_answer();
     }},
    {"re-INVITE",
     [](dolcan_rig& rig, const std::string& offer) {
         return rig.connect_incoming().reinvite(offer).final_answer();
     }},
};

TEST_F(CallMedia, OfferListsTheGatewaysCodecsOnceEachInItsOrder)
{
    // The offer comes out as 8 18 0: g729 and g729a share the payload type 18, which is listed
    // once at the place of the first, and speex is left out. The 101 at the end stands for the key
    // events.
    gateway.codecs = {"alaw", "g729", "speex", "g729a", "ulaw"};
    start({"--obddtmf", "1", "--ptime", "30"});
    const std::string offer = place_call().invite().body();
    // What follows the name in the o= line is not fixed, so the start and the end are matched
    // apart from each other.
    EXPECT_THAT(offer, StartsWith("v=0\r\no=KVT "));
    EXPECT_THAT(offer, EndsWith(" IN IP4 127.0.0.1\r\ns=KVT Session\r\nc=IN IP4 127.0.0.1\r\n"
                                "t=0 0\r\nm=audio 20000 RTP/AVP 8 18 0 101\r\n"
                                "a=rtpmap:8 PCMA/8000\r\na=rtpmap:18 G729/8000\r\n"
                                "a=rtpmap:0 PCMU/8000\r\na=rtpmap:101 telephone-event/8000\r\n"
                                "a=fmtp:101 0-15\r\na=ptime:30\r\n"));
}

TEST_F(CallMedia, AccountsOwnPreferenceReplacesTheGatewaysList)
{
    // The account's order, g729 before alaw, is what the offer must show, as 18 8.
    store["P0_AUDIO_CODEC_PREFERENCE"] = "g729,alaw";
    start({"--syscfg", "--alias-codec"});
    EXPECT_THAT(place_call().invite().body(), HasSubstr("RTP/AVP 18 8\r\n"));
}

TEST_F(CallMedia, AnswerTakesTheAudioLineAndRefusesTheRest)
{
    start({"--obddtmf", "1"});
    // Of the formats 9, 8 and 96 the answer keeps 8 and 96, the events staying under the peer's
    // number. The video and image lines stay in their places with port 0, since an answer must
    // have a line for each line of the offer.
    const peer_call c = peer.invite(
        "101", {.body = description("m=video 6000 RTP/AVP 31\r\nm=image 5000 udptl t38\r\n"
                                    "m=audio 4000 RTP/AVP 9 8 96\r\nc=IN IP4 192.0.2.99\r\n"
                                    "a=rtpmap:96 telephone-event/8000\r\na=ptime:30\r\n")});
    ui.lift();
    EXPECT_THAT(c.final_answer().body(),
                EndsWith("t=0 0\r\nm=video 0 RTP/AVP 31\r\nm=image 0 udptl t38\r\n"
                         "m=audio 20000 RTP/AVP 8 96\r\n"
                         "a=rtpmap:8 PCMA/8000\r\na=rtpmap:96 telephone-event/8000\r\n"
                         "a=fmtp:96 0-15\r\na=ptime:30\r\n"));
    const auto& channel = gateway.last_session().channel();
    // The address beside the audio line wins over the one for the whole session, and RTCP goes to
    // the next port up.
    EXPECT_EQ(to_string(channel.remote), "192.0.2.99:4000");
    EXPECT_EQ(to_string(channel.remote_rtcp), "192.0.2.99:4001");
    EXPECT_EQ(channel.telephone_event_type, 96);
    ui.hang_up();

    // An offer of key events alone has no codec for the voice, so it gets a 488.
    const std::string keys_only = audio_sdp({peer_media_address, 4000}, "101");
    EXPECT_EQ(peer.invite("101", {.body = keys_only}).final_status(), 488);
}

TEST_F(CallMedia, AnswerKeepsTheOffersLinesInTheirOrderWithVideoRefused)
{
    start();
    const std::string video = "m=video 6000 RTP/AVP 31 34\r\n";
    const std::string audio = "m=audio 4000 RTP/AVP 0\r\nc=IN IP4 192.0.2.99\r\n";
    // Of the two formats offered, 31 and 34, a refused line repeats just the first.
    const std::string refused = "m=video 0 RTP/AVP 31\r\n";
    // The answer's lines before and after the one that takes the audio.
    const struct {
        std::string offer, before, after;
    } orders[] = {
        {video + audio, refused, ""},
        {audio + video, "", refused},
    };
    for (const auto& [offer, before, after] : orders) {
        // Two orders in two ways make four calls, and the refused line must stay on its own side
        // of the audio each time.
        for (const auto& [way, answer_to] : offer_ways) {
            const std::string label = std::string(way) + "\n" + offer;
            const std::string body = answer_to(*this, description(offer)).body();
            // The port is read from the session because it need not be the same from one call to
            // the next.
            const std::string taken = format("m=audio %d RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n",
                                             gateway.last_session().channel().local.port);
            EXPECT_THAT(body, EndsWith("t=0 0\r\n" + before + taken + after)) << label;
            EXPECT_THAT(voice_goes_to(gateway), ElementsAre(ipv4_endpoint{0xC0000263, 4000}))
                << label;
            ui.hang_up();
        }
    }
}

// The secure line comes first and prefers other formats than the plain one, so a value taken from
// the wrong line shows: codec 8 in place of 0, events under 100 in place of 101, or a packet time
// of 30 in the answer.
TEST_F(CallMedia, SecureLineIsRefusedAndTheVoiceGoesToThePlainOneBesideIt)
{
    start({"--obddtmf", "1"});
    const std::string offer = description(
        "m=audio 4000 RTP/SAVP 8 0 100\r\na=rtpmap:100 telephone-event/8000\r\n"
        "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:lYXNmYqOGHqFyLaPTilse/bj3xkoTBfLc7uY9Bvo\r\n"
        "a=ptime:30\r\n"
        "m=audio 4002 RTP/AVP 0 8 101\r\nc=IN IP4 192.0.2.99\r\n"
        "a=rtpmap:101 telephone-event/8000\r\n");
    peer_call c = peer.invite("101", {.body = offer});
    ui.lift();
    const auto refused_then_taken =
        EndsWith("t=0 0\r\nm=audio 0 RTP/SAVP 8\r\nm=audio 20000 RTP/AVP 0 8 101\r\n"
                 "a=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\n"
                 "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\n");
    EXPECT_THAT(c.final_answer().body(), refused_then_taken);
    // Offering the same again must change nothing, not even the phone's own port.
    EXPECT_THAT(c.reinvite(offer).final_answer().body(), refused_then_taken);

    const auto& channel = gateway.last_session().channel();
    EXPECT_EQ(to_string(channel.remote), "192.0.2.99:4002");
    EXPECT_EQ(channel.codec.name, "ulaw");
    EXPECT_EQ(channel.telephone_event_type, 101);
    EXPECT_EQ(line().state, line_state::connected);
    ui.hang_up();
}

// The peer's description reaches the phone in four ways, as an offer in two and as an answer in
// two. Each time the codec, address, packet time, events and direction must all come from the
// second line. A sendonly read from the first would, for one, add a direction to the answer, which
// has to end at its packet time.
TEST_F(CallMedia, EverythingOfTheVoiceIsReadOfTheLineThatTheAnswerTakes)
{
    start({"--obddtmf", "1"});
    // The first line shares no codec with the phone, and would have it only send, with other
    // events and another packet time.
    const std::string peers =
        description("m=audio 4000 RTP/AVP 9 100\r\na=rtpmap:9 G722/8000\r\n"
                    "a=rtpmap:100 telephone-event/8000\r\na=ptime:30\r\na=sendonly\r\n"
                    "m=audio 4002 RTP/AVP 0 101\r\nc=IN IP4 192.0.2.99\r\n"
                    "a=rtpmap:101 telephone-event/8000\r\na=ptime:20\r\n");
    const auto refused_then_taken =
        AllOf(HasSubstr("t=0 0\r\nm=audio 0 RTP/AVP 9\r\nm=audio 2000"),
              EndsWith(" RTP/AVP 0 101\r\na=rtpmap:0 PCMU/8000\r\n"
                       "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\na=ptime:20\r\n"));
    const struct {
        const char* way;
        std::function<void()> bring;
    } ways[] = {
        {"offer in the INVITE",
         [&] {
             const peer_call c = peer.invite("101", {.body = peers});
             ui.lift();
             EXPECT_THAT(c.final_answer().body(), refused_then_taken);
         }},
        {"offer in a re-INVITE",
         [&] {
             EXPECT_THAT(connect_incoming().reinvite(peers).final_answer().body(),
                         refused_then_taken);
         }},
        {"answer in the ACK",
         [&] {
             const peer_call c = peer.invite_without_offer();
             // This has to come before the user lifts, because the 200 goes out then and the peer
             // would acknowledge it without a description.
             peer.acknowledges = false;
             ui.lift();
             peer.ack(c.final_answer(), {.body = peers});
             peer.acknowledges = true;
         }},
        {"answer in the 200", [&] { place_call().respond(200, {.body = peers}); }},
    };
    for (const auto& [way, bring] : ways) {
        bring();
        EXPECT_EQ(line().state, line_state::connected) << way;
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(ipv4_endpoint{0xC0000263, 4002})) << way;
        const auto& channel = gateway.last_session().channel();
        EXPECT_EQ(channel.codec.name, "ulaw") << way;
        // A packet time of 20 ms makes 20 frames of PCMU, which last 1 ms each; the first line's
        // would make 30.
        EXPECT_EQ(channel.codec.frames_per_packet, 20) << way;
        EXPECT_EQ(channel.telephone_event_type, 101) << way;
        ui.dial("5");
        // The event is the payload type followed by the key, so the 101 shows which line's events
        // are in use.
        EXPECT_EQ(gateway.last_session().events.at(0).data, (bytes{101, '5'})) << way;
        ui.hang_up();
    }
}

TEST_F(CallMedia, ReofferWithTheLinesThatItHasDoneWithClosedIsAnsweredOnItsOpenAudioLine)
{
    // The shape of a re-offer once a line was refused: every line keeps its place, closed or not.
    const std::string offer =
        description("m=audio 0 RTP/SAVP 0\r\nm=audio 4300 RTP/AVP 0\r\nm=image 0 udptl t38\r\n");
    // The second round is for a line with fax enabled, where the closed image line must not be
    // taken for the start of a fax.
    for (const dolcan_rig::options& fax : {dolcan_rig::options{}, {"--syscfg", "--t38"}}) {
        start(fax);
        for (const auto& [way, answer] : offer_ways) {
            const std::string label = way + (fax.empty() ? std::string() : " on a fax line");
            const sip_text taken = answer(*this, offer);
            EXPECT_EQ(taken.status(), 200) << label;
            EXPECT_THAT(taken.body(),
                        EndsWith(format("t=0 0\r\nm=audio 0 RTP/SAVP 0\r\n"
                                        "m=audio %d RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n"
                                        "m=image 0 udptl t38\r\n",
                                        gateway.last_session().channel().local.port)))
                << label;
            EXPECT_EQ(line().state, line_state::connected) << label;
            EXPECT_THAT(voice_goes_to(gateway),
                        ElementsAre(ipv4_endpoint{peer_media_address, 4300}))
                << label;
            ui.hang_up();
        }
    }
}

// The phone took the second audio line, as it shares no codec with the first. Its own offer for
// the hold must keep the first one closed and in place, and put sendonly on the line that carries
// the voice.
TEST_F(CallMedia, HoldOfferHoldsTheLineThatCarriesTheVoice)
{
    start();
    peer_call c = peer.invite("101", {.body = description("m=audio 4000 RTP/AVP 9\r\n"
                                                          "m=audio 4002 RTP/AVP 0\r\n")});
    ui.lift();
    ui.send(":hold");
    EXPECT_THAT(c.take("re-INVITE").body(),
                AllOf(HasSubstr("c=IN IP4 0.0.0.0\r\nt=0 0\r\nm=audio 0 RTP/AVP 9\r\nm=audio 2000"),
                      EndsWith(" RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=sendonly\r\n")));
}

TEST_F(CallMedia, AnswerMapsNoFormatThatItsMediaLineDoesNotCarry)
{
    start({"--obddtmf", "1"});
    const std::string offers[] = {
        description("m=audio 6000 RTP/AVP 0\r\n"),
        description("m=audio 6000 RTP/AVP 0 100\r\na=rtpmap:100 telephone-event/16000\r\n"),
    };
    // The body must end right after the codec's mapping, so a mapping for events that the media
    // line does not list would fail.
    const auto voice_alone = EndsWith(" RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n");
    for (const std::string& offer : offers) {
        peer_call c = peer.invite("101", {.body = offer});
        ui.lift();
        EXPECT_THAT(c.final_answer().body(), voice_alone) << offer;
        EXPECT_THAT(c.reinvite(offer).final_answer().body(), voice_alone) << offer;

        // The gateway hears of no events, and sends keys under the phone's own type as before.
        ui.dial("5");
        // The gateway is told -1, no events, although the key itself still goes out under 101.
        EXPECT_EQ(gateway.last_session().channel().telephone_event_type, -1) << offer;
        EXPECT_EQ(gateway.last_session().events.at(0).data, (bytes{101, '5'})) << offer;
        ui.hang_up();
    }
}

// The first call brings 30 ms, and the two after it bring none and must fall back to the
// configured 20. The call placed at the end checks the same for the phone's own offer.
TEST_F(CallMedia, PacketTimeOfAnOfferStaysWithItsOwnCall)
{
    start({"--ptime", "20"});
    // PCMU's frames last 1 ms each.
    const struct {
        const char *offered, *answered;
        int frames;
    } calls[] = {
        {"a=ptime:30\r\n", "a=ptime:30\r\n", 30},
        {"", "a=ptime:20\r\n", 20},
        {"", "a=ptime:20\r\n", 20},
    };
    for (const auto& [offered, answered, frames] : calls) {
        const peer_call c = peer.invite(
            "101", {.body = description(std::string("m=audio 4000 RTP/AVP 0\r\n") + offered)});
        ui.lift();
        EXPECT_THAT(c.final_answer().body(),
                    EndsWith(std::string(" RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n") + answered))
            << offered;
        EXPECT_EQ(gateway.last_session().channel().codec.frames_per_packet, frames) << offered;
        ui.hang_up();
    }
    EXPECT_THAT(place_call().invite().body(), EndsWith("a=ptime:20\r\n"));
}

// Frames are the packet time divided by the length of a frame: 20 ms of G.729, at 10 ms a frame,
// make 2, and 60 ms of G.723.1, at 30 ms, make 2. A time shorter than one frame still gives 1,
// none at all gives 0, and an enormous one stops at 65535. G729 offered under 96 is still passed
// to the gateway as 18.
TEST_F(CallMedia, PeersAnswerChoosesCodecAndPacketSize)
{
    start();
    const struct {
        std::string media, codec;
        int payload_type, frames;
    } cases[] = {
        {"0\r\n", "ulaw", 0, 0},
        {"0\r\na=ptime:20\r\n", "ulaw", 0, 20},
        {"18 101\r\na=ptime:20\r\n", "g729a", 18, 2},
        {"4\r\na=ptime:10\r\n", "g7231", 4, 1},
        {"4\r\na=ptime:60\r\n", "g7231", 4, 2},
        {"96\r\na=rtpmap:96 G729/8000\r\n", "g729a", 18, 0},
        {"3\r\na=ptime:99999999999\r\n", "gsm", 3, 65535},
    };
    for (const auto& [media, codec, payload_type, frames] : cases) {
        place_call().respond(200, {.body = description("m=audio 4000 RTP/AVP " + media)});
        const auto& chosen = gateway.last_session().channel().codec;
        EXPECT_THAT(std::tie(chosen.name, chosen.payload_type, chosen.frames_per_packet),
                    testing::FieldsAre(codec, payload_type, frames))
            << media;
        EXPECT_EQ(chosen.clock_rate, 8000U);
        ui.hang_up();
    }
}

TEST_F(CallMedia, CallFromBeforeAGatewayRestartLeavesTheNewSessionsAlone)
{
    start();
    peer_call old = connect_outgoing();
    ui.send("hf");
    // The gateway goes and returns while the old call still stands at the peer, so its BYE can
    // arrive after a restart that the peer knows nothing of.
    gateway.vanish();
    clock.settle();
    gateway.come_back();
    clock.advance(2s);

    ui.dial("300");
    peer_call fresh = peer.take_call();
    fresh.answer();
    // The BYE comes after the new call is answered, when there is a session that it could wrongly
    // close.
    old.bye();
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(fresh.rtp()));
}

TEST_F(CallMedia, KeyGoesToTheGatewayUnderThePeersPayloadType)
{
    start({"--obddtmf", "1"});
    place_call().respond(200, {.body = description("m=audio 4000 RTP/AVP 0 97\r\n"
                                                   "a=rtpmap:97 telephone-event/8000\r\n")});
    // Of these, "1A" sends nothing and "#2" sends just its first key, which leaves "5#".
    for (const char* input : {"5", "1A", "#2"})
        ui.dial(input);
    EXPECT_EQ(gateway.last_session().digits(), "5#");
    // The peer's 97 is used in place of the 101 that the phone itself offers.
    EXPECT_EQ(gateway.last_session().events.at(0).data, (bytes{97, '5'}));
}

// Events have to share the clock rate of the codec in use. PCMU runs at 8000, so 101 is taken from
// the peer's list and those at 48000 and 16000 are passed over, although they come first. The same
// holds whether the list comes in an offer or in an answer.
TEST_F(CallMedia, KeysTravelAsTheEventsOfTheVoiceCodecsClockRateInBothDirections)
{
    start({"--obddtmf", "1"});
    const std::string events = "a=rtpmap:100 telephone-event/16000\r\n"
                               "a=rtpmap:101 telephone-event/8000\r\n";
    const peer_call in = peer.invite(
        "101", {.body = description("m=audio 7078 RTP/AVP 96 97 98 0 8 18 99 100 101\r\n"
                                    "a=rtpmap:96 opus/48000/2\r\na=rtpmap:97 speex/16000\r\n"
                                    "a=rtpmap:98 speex/8000\r\n"
                                    "a=rtpmap:99 telephone-event/48000\r\n" +
                                    events)});
    ui.lift();
    EXPECT_THAT(in.final_answer().body(), HasSubstr("m=audio 20000 RTP/AVP 0 8 18 101\r\n"));
    ui.dial("5");
    EXPECT_EQ(gateway.last_session().channel().telephone_event_type, 101);
    EXPECT_EQ(gateway.last_session().events.at(0).data, (bytes{101, '5'}));
    ui.hang_up();

    // Events at another rate only are not ours to name.
    const peer_call wide =
        peer.invite("101", {.body = description("m=audio 7078 RTP/AVP 0 100\r\n"
                                                "a=rtpmap:100 telephone-event/16000\r\n")});
    ui.lift();
    EXPECT_THAT(wide.final_answer().body(), Not(HasSubstr("telephone-event")));
    ui.hang_up();

    // Now the phone made the offer, and the answer again lists the events at 16000 before those at
    // 8000.
    place_call().respond(200, {.body = description("m=audio 4000 RTP/AVP 0 100 101\r\n" + events)});
    ui.dial("7");
    EXPECT_EQ(gateway.last_session().channel().telephone_event_type, 101);
    EXPECT_EQ(gateway.last_session().events.at(0).data, (bytes{101, '7'}));
}

TEST_F(CallMedia, KeyGoesInAnInfoAsAnEventOrAsTextWhenThePeerAsks)
{
    start({"--obddtmf", "3"});
    peer_call c = connect_outgoing();
    ui.dial("0");
    const sip_text event = c.take("INFO");
    EXPECT_EQ(event.header("Content-Type"), "audio/telephone-event");
    // The body holds zero bytes, so it is compared as hex. The first byte is the event for key 0,
    // and the last two, 00a0, are the duration of 160 that the text form below spells out.
    EXPECT_EQ(to_hex(as_bytes(event.body())), "000700a0");
    ui.hang_up();

    // The peer's Accept lists the text form, and for this call that replaces the event form used
    // above with the same settings.
    c = peer.invite("101", {{"Accept: application/sdp, application/dtmf-relay"}});
    // The user interface hears of the change while the phone is still ringing, before the call is
    // taken.
    EXPECT_THAT(ui.messages(), Contains("T_OB_DTMF 1"));
    ui.lift();
    ui.dial("5");
    const sip_text text = c.take("INFO");
    EXPECT_EQ(text.header("Content-Type"), "application/dtmf-relay");
    EXPECT_EQ(text.body(), "Signal=5\r\nDuration=160\r\n");
}

} // namespace
} // namespace pvx::test
