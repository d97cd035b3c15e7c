// Bodies in parts: the description among them is the offer or the answer, a part that the phone
// does not read is skipped only where it may be, and a body that has lost its boundaries is
// refused. An answer is read for its whole parts even without its closing delimiter, and a text
// message shows its text.
#include "tests/scenario/dolcan/support/call_checks.h"

namespace pvx::test {
namespace {

using BodyParts = Scenario;

// Voice that goes to this address shows that the description was found among the parts.
constexpr ipv4_endpoint offered_at{peer_media_address, 4100};

const std::string mixed = "multipart/mixed;boundary=b";
const std::string alternative = "multipart/alternative;boundary=b";
// The trailing underscore is there because the plain word is a C++ keyword.
const std::string signed_ =
    R"(multipart/signed;protocol="application/pkcs7-signature";micalg=sha1;boundary=b)";

/// Each part is its headers, an empty line and its content.
std::string in_parts(std::string_view boundary, const std::vector<std::string>& parts)
{
    // For the boundary b and a single part P the result is "--b", P and "--b--", each with its
    // line end. The line end after P belongs to the delimiter that follows and not to P.
    std::string body;
    for (const std::string& part : parts)
        body += format("--%s\r\n%s\r\n", boundary, part);
    return body + format("--%s--\r\n", boundary);
}

/// Each part is followed by a delimiter, and the last one does not close the body.
std::string unclosed(const std::vector<std::string>& parts, std::string_view rest = "")
{
    // The result for a single part P is "--b", P and "--b" again, followed by the rest, if there
    // is one. P is whole because a delimiter follows it; whatever stands in the rest is not.
    std::string body;
    for (const std::string& part : parts)
        body += format("--b\r\n%s\r\n", part);
    return body + "--b\r\n" + std::string(rest);
}

std::string description(const ipv4_endpoint& rtp = offered_at)
{
    return "Content-Type: application/sdp\r\n\r\n" + audio_sdp(rtp);
}

// The disposition brings its own line end. With an empty one, the line end in the format closes
// the headers at once, so the part says nothing of its handling.
std::string isup(std::string_view disposition)
{
    return format("Content-Type: application/isup;version=itu-t92+\r\n%s\r\n\x01\x10\x60\x01",
                  disposition);
}

// MIME allows a boundary 70 characters at most; the refusals below use one of 71.
const std::string longest_boundary(70, 'b');

const std::string optional_isup = isup("Content-Disposition: signal;handling=optional\r\n");
// Headers and no content; the line end after them belongs to the next delimiter.
const std::string empty_optional_isup =
    "Content-Type: application/isup\r\nContent-Disposition: signal;handling=optional";
const std::string text = "Content-Type: text/plain\r\n\r\nBob calls";
const std::string signature = "Content-Type: application/pkcs7-signature\r\n\r\nMIIBhg==";

/// The description inside bodies in parts inside each other, as many as the levels.
std::string nested(int levels)
{
    // Built from the inside out: four levels wrap the description in b4, b3 and b2, and in b last
    // of all. The boundaries must differ, or an outer body would be split at an inner delimiter.
    // They all begin with b, so a reader has to compare the whole delimiter, not just its start.
    std::string part = description();
    for (int level = levels; level > 1; --level) {
        const std::string boundary = format("b%d", level);
        part = format("Content-Type: multipart/mixed;boundary=%s\r\n\r\n", boundary) +
               in_parts(boundary, {part});
    }
    return in_parts("b", {part});
}

// Each row places the one description differently, and the phone must take it from there as the
// offer. In the quoted row the boundary "b; x" holds a semicolon and a space, so the parameter
// cannot simply be split at semicolons, and the line before the first delimiter has to be skipped.
TEST_F(BodyParts, DescriptionAmongPartsIsTheOfferThatTheAnswerTakes)
{
    start();
    // Without the peer's ACK, the voice can be checked before the test sends one itself.
    peer.acknowledges = false;
    const struct {
        const char* what;
        std::string type;
        std::string body;
    } cases[] = {
        {"beside signalling", mixed, in_parts("b", {description(), optional_isup})},
        {"beside empty signalling", mixed, in_parts("b", {description(), empty_optional_isup})},
        {"after empty signalling", mixed, in_parts("b", {empty_optional_isup, description()})},
        {"after signalling", mixed, in_parts("b", {optional_isup, description()})},
        {"the better alternative", alternative, in_parts("b", {text, description()})},
        {"beside an alternative that is not read", alternative,
         in_parts("b", {description(), "Content-Type: application/foo\r\n\r\n<foo/>"})},
        {"signed", signed_, in_parts("b", {description(), signature})},
        {"signed, in parts", signed_,
         in_parts("b", {"Content-Type: multipart/mixed;boundary=c\r\n\r\n" +
                            in_parts("c", {optional_isup, description()}),
                        signature})},
        {"four deep", mixed, nested(4)},
        {"quoted boundary, after a preamble", R"(multipart/mixed; boundary="b; x")",
         "This is a message in parts.\r\n" + in_parts("b; x", {description()})},
        {"the longest boundary", "multipart/mixed;boundary=" + longest_boundary,
         in_parts(longest_boundary, {description()})},
    };
    for (const auto& [what, type, body] : cases) {
        const peer_call offered = peer.invite("101", {{}, body, type});
        ASSERT_THAT(offered.statuses(), ElementsAre(100, 180)) << what;
        ui.lift();
        // The 200 answers this offer, so the voice need not wait for an answer in the ACK.
        EXPECT_EQ(offered.final_status(), 200) << what;
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(offered_at)) << what;
        peer.ack(offered.final_answer());
        // Frees the line, so that the next row's INVITE rings instead of meeting a call.
        ui.hang_up();
        EXPECT_TRUE(offered.has("BYE")) << what;
    }
}

TEST_F(BodyParts, AnswerReinviteAndAckReadTheirDescriptionAmongPartsToo)
{
    start();
    peer_call placed = place_call("200");
    // Here the phone made the offer, and the parts carry the answer.
    placed.respond(200, {{}, in_parts("b", {optional_isup, description()}), mixed});
    EXPECT_TRUE(placed.has("ACK"));
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(offered_at));
    ui.hang_up();
    EXPECT_TRUE(placed.has("BYE"));

    peer_call current = connect_incoming();
    // A port other than the call's first one, so that the voice shows whether the re-INVITE was
    // read.
    constexpr ipv4_endpoint moved{peer_media_address, 4200};
    EXPECT_EQ(
        current.request("INVITE", {{}, in_parts("b", {optional_isup, description(moved)}), mixed})
            .final_status(),
        200);
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(moved));
    current.bye();
    ui.hang_up();

    peer.acknowledges = false;
    const peer_call offered = peer.invite_without_offer();
    ui.lift();
    // The 200 made the offer, so there is nowhere to send voice until the ACK answers it.
    EXPECT_THAT(voice_goes_to(gateway), IsEmpty());
    peer.ack(offered.final_answer(), {{}, in_parts("b", {text, description()}), alternative});
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(offered_at));
}

// A 415 is for parts that can be told apart but not all used, and a 400 for a body whose parts
// cannot be told apart or are themselves malformed. A part without a disposition counts as
// required, as MIME's default has it. Five levels are one more than the phone reads.
TEST_F(BodyParts, PartThatMustBeReadAndBrokenBoundariesAreRefusedBeforeItRings)
{
    start();
    const struct {
        const char* what;
        std::string type;
        std::string body;
        int status;
    } cases[] = {
        {"signalling that says nothing of its handling", mixed,
         in_parts("b", {description(), isup("")}), 415},
        {"signalling that is required", mixed,
         in_parts("b", {description(), isup("Content-Disposition: signal; handling=Required\r\n")}),
         415},
        {"no alternative that is read", alternative,
         in_parts("b", {text, "Content-Type: application/foo\r\n\r\n<foo/>"}), 415},
        {"signed content that is not read", signed_, in_parts("b", {text, signature}), 415},
        {"five deep", mixed, nested(5), 415},
        {"no boundary", "multipart/mixed", in_parts("b", {description()}), 400},
        {"another boundary", "multipart/mixed;boundary=x", in_parts("b", {description()}), 400},
        {"a longer boundary", "multipart/mixed;boundary=" + longest_boundary + "b",
         in_parts(longest_boundary + "b", {description()}), 400},
        {"no closing delimiter", mixed, "--b\r\n" + description(), 400},
        {"whole parts and no closing delimiter", mixed, unclosed({description()}), 400},
        {"an empty description", mixed, "--b\r\nContent-Type: application/sdp\r\n--b--\r\n", 400},
        {"content that has lost the end of its headers", mixed,
         "--b\r\n" + audio_sdp(offered_at) + "--b--\r\n", 400},
        {"broken inside", mixed,
         in_parts("b", {"Content-Type: multipart/mixed;boundary=c\r\n\r\n--c\r\n" + description()}),
         400},
    };
    for (const auto& [what, type, body, status] : cases) {
        const peer_call refused = peer.invite("101", {{}, body, type});
        ASSERT_THAT(refused.statuses(), ElementsAre(status)) << what;
        const sip_text answer = refused.final_answer();
        EXPECT_NE(answer.to_tag(), "") << what;
        // Accept tells the peer what to send instead, which is of use where the type was at fault,
        // so a 400 goes without it.
        EXPECT_EQ(answer.headers("Accept"), status == 415
                                                ? std::vector<std::string>{accepted_bodies}
                                                : std::vector<std::string>())
            << what;
    }
    EXPECT_THAT(ui.messages(), IsEmpty());
    EXPECT_THAT(gateway.open_sessions(), IsEmpty());
}

// The body that is refused with 400 in an INVITE is taken in an answer. A part counts as whole
// once a delimiter follows it, so in the last row the description is used and the piece of a part
// after it is dropped.
TEST_F(BodyParts, AnswerWithoutItsClosingDelimiterIsReadForItsWholeParts)
{
    start();
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"a delimiter that does not close", unclosed({description()})},
        {"after signalling", unclosed({optional_isup, description()})},
        {"before a part that is cut short", unclosed({description()}, "Content-Type: applic")},
    };
    for (const auto& [what, body] : cases) {
        peer_call placed = place_call("200");
        // The voice starts with the provisional answer, before the call is taken.
        placed.respond(183, {{}, body, mixed});
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(offered_at)) << what;
        // The same body comes again and must neither end the call nor move the voice.
        placed.respond(200, {{}, body, mixed});
        EXPECT_TRUE(placed.has("ACK")) << what;
        EXPECT_FALSE(placed.has("BYE")) << what;
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(offered_at)) << what;
        ui.hang_up();
        EXPECT_TRUE(placed.has("BYE")) << what;

        // Our 200 offered, and the ACK answers.
        peer.acknowledges = false;
        const peer_call offered = peer.invite_without_offer();
        ui.lift();
        peer.ack(offered.final_answer(), {{}, body, mixed});
        EXPECT_THAT(voice_goes_to(gateway), ElementsAre(offered_at)) << what;
        EXPECT_FALSE(offered.has("BYE")) << what;
        ui.hang_up();
        EXPECT_TRUE(offered.has("BYE")) << what;
        // Undone within the round, so that the next one starts as the first did.
        peer.acknowledges = true;
    }
}

TEST_F(BodyParts, TextMessageInPartsShowsItsTextAndRefusesWhatMustBeShownAndIsNot)
{
    start();
    // With no disposition given, this part must be understood, and a text message that carries it
    // is refused.
    const std::string required_isup = isup("");
    const std::string html = "Content-Type: text/html\r\n\r\n<b>Bob</b> calls";
    const std::vector<std::string> shown_text{"MSG 200 0 Bob calls"};
    const struct {
        const char* what;
        std::string type;
        std::string body;
        int status;
        // Left out in the refused rows, which makes it empty: for those the user must see nothing.
        std::vector<std::string> shown;
    } cases[] = {
        {"after signalling", mixed, in_parts("b", {optional_isup, text}), 200, shown_text},
        {"after empty signalling", mixed, in_parts("b", {empty_optional_isup, text}), 200,
         shown_text},
        {"the text alternative", alternative, in_parts("b", {text, html}), 200, shown_text},
        {"without its closing delimiter", mixed, unclosed({text}), 200, shown_text},
        {"beside signalling that must be shown", mixed, in_parts("b", {required_isup, text}), 415},
        {"beside a description", mixed, in_parts("b", {text, description()}), 415},
        {"no text", mixed, in_parts("b", {optional_isup}), 400},
        {"broken boundaries", mixed, "--b\r\n" + text, 400},
    };
    // A missing closing delimiter is forgiven when some delimiter follows the text. The last row
    // has none after it, so its text never ends and the message gets a 400. A description,
    // readable in an INVITE, is not something that a text message can show, hence the 415.
    for (const auto& [what, type, body, status, shown] : cases) {
        const peer_request message = peer.request("MESSAGE", "101", {{}, body, type});
        ASSERT_EQ(message.final_status(), status) << what;
        EXPECT_EQ(message.final_answer().headers("Accept"),
                  status == 415 ? std::vector<std::string>{accepted_texts}
                                : std::vector<std::string>())
            << what;
        // Taking the messages empties the list for the next row.
        EXPECT_EQ(ui.take(), shown) << what;
    }
}

} // namespace
} // namespace pvx::test
