// What the phone refuses before any handler sees a request: the methods that it does not serve, the
// extensions that it lacks, the offers that it cannot read, and the event packages that it does not
// take.
#include "tests/scenario/dolcan/support/call_checks.h"

namespace pvx::test {
namespace {

using Admission = Scenario;

// Each row is sent three times: outside a call, inside the one open call, and with a To tag that
// belongs to no dialog. The call is shared by all the rows, so a request that ended it would spoil
// the in-call answers of the rows after it.
TEST_F(Admission, EveryRequestIsAnsweredInACallOutsideOneAndForADialogThatIsGone)
{
    start();
    peer_call c = connect_incoming();
    const std::string gone = format("To: <sip:101@%s>;tag=gone", to_string(peer.phone));
    const struct {
        const char* method;
        const char* event;
        // The statuses expected for the three ways of sending, in the order in which the requests
        // are built below.
        int outside, in_call, for_gone;
    } cases[] = {
        {"FOO", "", 501, 501, 501},
        {"UPDATE", "", 501, 501, 501},
        {"PRACK", "", 501, 501, 501},
        {"PUBLISH", "presence", 501, 501, 501},
        {"REGISTER", "", 405, 405, 405},
        {"SUBSCRIBE", "presence", 489, 489, 481},
        {"SUBSCRIBE", "message-summary", 489, 489, 481},
        {"NOTIFY", "presence", 489, 489, 481},
        {"NOTIFY", "", 489, 489, 481},
        // A transfer, an INVITE or a dialog that the phone does not have; a call's dialog is the
        // call's, whatever it was referred for.
        {"NOTIFY", "refer", 481, 200, 481},
        {"CANCEL", "", 481, 481, 481},
        {"MESSAGE", "", 400, 400, 481},
        {"REFER", "", 400, 400, 481}, // without its Refer-To
        // Those that had their answers keep them.
        {"INFO", "", 481, 200, 481},
        {"OPTIONS", "", 200, 200, 200},
    };
    // Statuses without an entry here, 200 and 400, are not checked for their phrase.
    const std::map<int, std::string> phrases{{405, "Method Not Allowed"},
                                             {481, "Call/Transaction Does Not Exist"},
                                             {489, "Bad Event"},
                                             {501, "Not Implemented"}};
    for (const auto& [method, event, outside, in_call, for_gone] : cases) {
        std::vector<std::string> headers;
        // An empty event leaves the header out altogether, so the second NOTIFY row tests a
        // request without an Event and not one with an empty value.
        if (*event != '\0')
            headers.push_back(format("Event: %s", event));
        std::vector<std::string> tagged = headers;
        tagged.push_back(gone);
        // The order has to match that of the expected statuses, because the two arrays are read
        // with one index.
        const peer_request requests[] = {peer.request(method, "101", {headers}),
                                         c.request(method, {headers}),
                                         peer.request(method, "101", {tagged})};
        const int expected[] = {outside, in_call, for_gone};
        for (std::size_t at = 0; at < std::size(requests); ++at) {
            const std::string context = format("%s %s, case %d", method, event, at);
            // The list must hold this one status, so a provisional answer before it fails too. The
            // assertion stops the test here because the checks below need a final answer.
            ASSERT_THAT(requests[at].statuses(), ElementsAre(expected[at])) << context;
            const sip_text answer = requests[at].final_answer();
            EXPECT_NE(answer.to_tag(), "") << context;
            if (phrases.contains(expected[at])) {
                EXPECT_EQ(answer.start_line(),
                          format("SIP/2.0 %d %s", expected[at], phrases.at(expected[at])));
            }
            // A 405 has to name the methods that are served, as SIP requires.
            if (expected[at] == 405) {
                EXPECT_EQ(answer.header("Allow"), served_methods) << context;
            }
            if (expected[at] == 489) {
                // The phone takes NOTIFYs of these, and is the notifier of no package.
                const std::vector<std::string> packages{"refer, message-summary"};
                EXPECT_EQ(answer.headers("Allow-Events"), std::string_view(method) == "NOTIFY"
                                                              ? packages
                                                              : std::vector<std::string>())
                    << context;
            }
        }
    }
    // After 45 requests, 15 rows sent three ways, the call is still up and the user has been told
    // nothing.
    EXPECT_EQ(line().state, line_state::connected);
    EXPECT_THAT(ui.messages(), IsEmpty());
}

TEST_F(Admission, ExtensionThatThePhoneLacksIsRefusedBeforeItRings)
{
    start();
    const struct {
        // The underscore is there because the plain word is a keyword since C++20.
        std::vector<std::string> requires_;
        const char* unsupported;
    } cases[] = {
        {{"Require: 100rel"}, "100rel"},
        {{"Require: timer"}, "timer"},
        {{"Require: replaces,100rel"}, "100rel"},
        {{"Require: precondition, 100rel", "Require: 100REL, timer"},
         "precondition, 100rel, timer"},
    };
    // Extensions that the phone has are left out of the answer, so "replaces,100rel" gives
    // "100rel". In the last row two headers are read as one list, and 100REL counts as a repeat of
    // 100rel, which leaves three names in the order in which they first came.
    for (const auto& [requires_, unsupported] : cases) {
        const peer_call refused = peer.invite("101", {requires_});
        // A lone 420, with no 100 or 180 before it, shows that the line never rang.
        EXPECT_THAT(refused.statuses(), ElementsAre(420)) << unsupported;
        EXPECT_EQ(refused.final_answer().start_line(), "SIP/2.0 420 Bad Extension");
        EXPECT_NE(refused.final_answer().to_tag(), "");
        EXPECT_EQ(refused.final_answer().header("Unsupported"), unsupported);
        // OPTIONS gets the same list, so the check does not hang on the request being an INVITE.
        EXPECT_EQ(peer.request("OPTIONS", "101", {requires_}).final_answer().header("Unsupported"),
                  unsupported);
    }
    EXPECT_THAT(ui.messages(), IsEmpty());
    EXPECT_EQ(line().state, line_state::idle);

    // The one that it has, in any case; and a CANCEL, whatever it says, is never refused.
    peer_call ringing = peer.invite("101", {{"Require: Replaces"}});
    EXPECT_THAT(ringing.statuses(), ElementsAre(100, 180));
    EXPECT_EQ(peer.request("OPTIONS", "101", {{"Require: replaces"}}).final_status(), 200);
    // SIP has Require ignored in a CANCEL: refusing it would leave the phone ringing for a caller
    // who has gone. The INVITE then ends with its 487.
    EXPECT_EQ(ringing.cancel({{"Require: 100rel"}}).final_status(), 200);
    EXPECT_EQ(ringing.final_status(), 487);
}

TEST_F(Admission, OfferThatThePhoneCannotReadIsRefusedBeforeItRings)
{
    start();
    const std::string offer = audio_sdp();
    // Marks a row whose answer must carry no Accept-Encoding, as distinct from one with an empty
    // value.
    const std::string none = "(none)";
    const struct {
        sip_extras extras;
        std::string accept_encoding;
    } cases[] = {
        {{{}, "<foo/>", "application/foo"}, none},
        {{{}, offer, "text/plain"}, none},
        {{{"Content-Encoding: gzip"}, offer}, "identity"},
        {{{"e: deflate"}, offer}, "identity"},
        {{{"Content-Encoding: identity, gzip"}, offer}, "identity"},
        {{{"Content-Encoding: gzip"}, "<foo/>", "application/foo"}, "identity"},
    };
    // Accept-Encoding comes back where the coding is at fault, and the last row shows that it does
    // so even when the type is unreadable too. "e" is the compact name of Content-Encoding, and
    // "identity, gzip" is refused because one of its two codings is not identity.
    for (const auto& [extras, accept_encoding] : cases) {
        const std::string context =
            extras.content_type + " " + testing::PrintToString(extras.headers);
        const peer_call refused = peer.invite("101", extras);
        ASSERT_THAT(refused.statuses(), ElementsAre(415)) << context;
        const sip_text answer = refused.final_answer();
        EXPECT_EQ(answer.start_line(), "SIP/2.0 415 Unsupported Media Type");
        EXPECT_NE(answer.to_tag(), "");
        EXPECT_EQ(answer.header("Accept"), accepted_bodies) << context;
        EXPECT_EQ(answer.headers("Accept-Encoding").empty() ? none
                                                            : answer.header("Accept-Encoding"),
                  accept_encoding)
            << context;
    }
    EXPECT_THAT(ui.messages(), IsEmpty());
    EXPECT_THAT(gateway.open_sessions(), IsEmpty());

    // What it reads, or takes as it always has: a description, one among parts beside a part that
    // may go unread, and nothing at all.
    const std::string parts = "--b\r\nContent-Type: application/sdp\r\n\r\n" + offer +
                              "--b\r\nContent-Type: application/isup\r\n"
                              "Content-Disposition: signal;handling=optional\r\n\r\nx\r\n--b--\r\n";
    // In order: the coding's name in another case, a part marked optional, type and coding headers
    // with no body to apply to, and a body that names no type, which its coding does not bar.
    const sip_extras taken[] = {
        {{"Content-Encoding: Identity"}, offer},
        {{}, parts, "multipart/mixed;boundary=b"},
        {{"Content-Type: application/foo", "Content-Encoding: gzip"}},
        {{"Content-Type:", "Content-Encoding: gzip"}, "\x1f\x8b\x08"},
    };
    for (const sip_extras& extras : taken) {
        // The entry without a body goes out as an INVITE that makes no offer, for which the phone
        // rings as well.
        peer_call ringing = extras.body.empty() ? peer.invite_without_offer("101", extras)
                                                : peer.invite("101", extras);
        EXPECT_THAT(ringing.statuses(), ElementsAre(100, 180)) << extras.content_type;
        // The line has to be free again before the next INVITE, or that would not ring.
        ringing.cancel();
    }

    // Nor does a re-INVITE change the call with what it cannot read.
    peer_call current = connect_incoming();
    EXPECT_THAT(current.request("INVITE", {{}, "<foo/>", "application/foo"}).statuses(),
                ElementsAre(415));
    EXPECT_EQ(line().state, line_state::connected);
    // The voice still goes to the address from before the refused re-INVITE.
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(current.rtp()));
    EXPECT_THAT(ui.messages(), IsEmpty());
}

TEST_F(Admission, InACallARefusedRequestLeavesTheCallAsItIs)
{
    start();
    peer_call current = connect_incoming();
    const std::vector<std::string> odd{"Require: 100rel"};
    const std::string hold = audio_sdp({ipv4_any, current.rtp().port});
    EXPECT_THAT(current.request("INVITE", {odd, hold}).statuses(), ElementsAre(420));
    // Even a BYE is refused for its Require, and the call stays up.
    EXPECT_THAT(current.request("BYE", {odd}).statuses(), ElementsAre(420));
    // The method is judged before the extensions: the same header that brings a 420 elsewhere
    // brings a 501 here.
    EXPECT_THAT(current.request("UPDATE", {odd}).statuses(), ElementsAre(501));
    EXPECT_EQ(line().state, line_state::connected);
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(current.rtp()));
    EXPECT_THAT(ui.messages(), IsEmpty());

    // A transferor asks for the extension that the phone has.
    const peer_call replacing =
        peer.invite("101", {{"Replaces: " + current.replaces(), "Require: replaces"}});
    // The new call takes the place of the old one without the user lifting, and the old one is
    // ended with a BYE.
    EXPECT_EQ(replacing.final_status(), 200);
    EXPECT_TRUE(current.has("BYE"));
}

TEST_F(Admission, BodyThatDoesNotSayItsTypeIsTheOfferWhereItIsADescription)
{
    start();
    constexpr ipv4_endpoint offered_at{peer_media_address, 4100};
    // The header is sent with an empty value, so that the body goes out with no type named.
    const std::vector<std::string> untyped{"Content-Type:"};
    // Cuts the final CR and LF, which leaves the last line of the description without its end.
    const auto open_ended = [](std::string text) { return text.substr(0, text.size() - 2); };
    const struct {
        const char* what;
        std::string body;
        bool is_offer;
    } cases[] = {
        {"a description", audio_sdp(offered_at), true},
        {"a description whose last line is open", open_ended(audio_sdp(offered_at)), true},
        {"no description", "hello", false},
    };
    // The test sends its own ACK, because what the ACK must carry depends on the row.
    peer.acknowledges = false;
    for (const auto& [what, body, is_offer] : cases) {
        const peer_call offered = peer.invite("101", {untyped, body});
        ASSERT_THAT(offered.statuses(), ElementsAre(100, 180)) << what;
        ui.lift();
        ASSERT_EQ(offered.final_status(), 200) << what;
        // The 200 answers an offer, and offers where there was none, for the ACK to answer.
        EXPECT_EQ(voice_goes_to(gateway),
                  is_offer ? std::vector{offered_at} : std::vector<ipv4_endpoint>())
            << what;
        // For "hello" the 200 made the offer, so the ACK brings the description; in the other rows
        // the offer was answered already and the ACK is empty. Either way the voice ends at port
        // 4100.
        peer.ack(offered.final_answer(), {{}, is_offer ? "" : audio_sdp(offered_at)});
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(offered_at)) << what;
        EXPECT_FALSE(offered.has("BYE")) << what;
        ui.hang_up();
        EXPECT_TRUE(offered.has("BYE")) << what;
    }
    // The calls below rely on the peer's own ACK again.
    peer.acknowledges = true;

    // A re-offer of that shape moves the voice of a call that is talking, and the call goes on.
    peer_call current = connect_incoming();
    constexpr ipv4_endpoint moved{peer_media_address, 4200};
    EXPECT_EQ(current.request("INVITE", {untyped, audio_sdp(moved)}).final_status(), 200);
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(moved));
    EXPECT_FALSE(current.has("BYE"));
    EXPECT_EQ(line().state, line_state::connected);
    // The peer's BYE leaves the phone off the hook, so the user hangs up as well before the next
    // call is placed.
    current.bye();
    ui.hang_up();

    // And the answer to our own offer is read the same way.
    peer_call placed = place_call("200");
    placed.respond(200, {untyped, audio_sdp(offered_at)});
    EXPECT_TRUE(placed.has("ACK"));
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(offered_at));
    EXPECT_FALSE(placed.has("BYE"));
}

} // namespace
} // namespace pvx::test
