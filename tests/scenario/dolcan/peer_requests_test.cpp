// The requests other than INVITE, and what the user interface hears of them.
#include "tests/scenario/dolcan/support/call_checks.h"

namespace pvx::test {
namespace {

using PeerRequests = Scenario;
using messages = std::vector<std::string>;

// The three parts are the extra headers, the body and its content type. The Event header is what
// marks the NOTIFY as one about waiting messages.
sip_extras summary(std::string body)
{
    return {{"Event: message-summary"}, std::move(body), "application/simple-message-summary"};
}

TEST_F(PeerRequests, ThoseOutsideACallGetTheirStatus)
{
    start();
    // OPTIONS depends on the user: known, unknown or none at all. BYE, CANCEL and INFO need a call
    // and find none. REFER and MESSAGE go without extras here and get 400, while a MESSAGE with a
    // text gets 200 in a later test.
    const struct {
        const char *method, *user;
        int status;
    } cases[] = {
        {"OPTIONS", "101", 200}, {"OPTIONS", "999", 404}, {"OPTIONS", "", 400},
        {"BYE", "101", 481},     {"CANCEL", "101", 481},  {"INFO", "101", 481},
        {"REFER", "101", 400},   {"MESSAGE", "101", 400},
    };
    for (const auto& [method, user, status] : cases)
        EXPECT_EQ(peer.request(method, user).final_status(), status) << method << ' ' << user;

    const sip_text capabilities = peer.request("OPTIONS").final_answer();
    EXPECT_EQ(capabilities.header("Contact"), format("<sip:101@%s>", to_string(peer.phone)));
    EXPECT_THAT(capabilities.headers("Allow"), Contains(HasSubstr("REFER")));
    EXPECT_NE(capabilities.to_tag(), "");
}

TEST_F(PeerRequests, ByeWithAnotherTagEndsNoCall)
{
    start({"--pmode", "1"}); // whose server wants a 200 all the same
    peer_call c = connect_incoming();
    // The status alone cannot show that the tag was rejected, since it is 200 either way in this
    // mode; the line's state does.
    EXPECT_EQ(c.request("BYE", {{"To: <sip:101@a>;tag=guessed"}}).final_status(), 200);
    EXPECT_EQ(line().state, line_state::connected);
    c.bye();
}

TEST_F(PeerRequests, InfoBringsKeysAndWaitingCallers)
{
    start();
    peer_call c = connect_incoming();
    // Names match in any case and spaces before the value are skipped. The first Signal line
    // counts, so "#" wins over the later 1, while an unfinished last line gives nothing. In the
    // last case the line feeds become spaces, so "hd" cannot reach the UI as a command of its own.
    const std::pair<std::string, messages> cases[] = {
        {"Signal=5\r\nDuration=160\r\n", {"DTMF 5"}},
        {"Duration=160\r\n  signal= #\r\nSignal=1\r\n", {"DTMF #"}},
        {"Signal=\r\nCalling-Number: 123\r\n", {"SCRI 123 pending"}},
        {"stop CallWaitingTone", {"SCRI"}},
        {"Duration=160\r\nSignal=5", {}},
        {"Signal=5\nhd\n900", {"DTMF 5 hd 900"}},
    };
    for (const auto& [body, expected] : cases) {
        EXPECT_EQ(c.request("INFO", {{}, body, "application/dtmf-relay"}).final_status(), 200);
        EXPECT_EQ(ui.take(), expected) << body;
    }

    for (int count = 0; count < 2; ++count)
        c.request("INFO", {{}, "\x05\x87\x01\xE0", "audio/telephone-event"});
    EXPECT_THAT(ui.take(), ElementsAre("DTMF 0", "DTMF 1"));
}

TEST_F(PeerRequests, MessageSummaryDrivesTheLamp)
{
    start({"--mwi", "1"});
    // A readable count overrules the yes or no: 0/2 with "yes" turns the lamp off, and 2/4 with
    // "no" reports 2. Without the slash or the colon the count is ignored and the yes or no
    // decides, as for "Voice-Message: 3".
    const std::pair<std::string, messages> cases[] = {
        {"Messages-Waiting: yes\r\n", {"MWI1"}},
        {"Messages-Waiting: no\r\n", {"MWI"}},
        {"\r\nMessages-Waiting: yes\r\nVoice-Message: 3/10 (0/0)\r\n", {"MWI3"}},
        {"Messages-Waiting: yes\r\nVoicemail: 0/2\r\n", {"MWI"}},
        {"Messages-Waiting: yes\r\nVoice-Message: 3\r\n", {"MWI1"}},
        {"Messages-Waiting: no\r\nVoicemail 3/4\r\n", {"MWI"}},
        {"Messages-Waiting yes\r\nVoice-Message: 2/4\r\n", {"MWI2"}},
        {"Voice-Message: 2/4\r\nMessages-Waiting: no\r\n", {"MWI2"}},
        {"Messages-Waiting: yes", {}},
        {"Message-Account: sip:101@a\r\n", {}},
    };
    for (const auto& [body, expected] : cases) {
        EXPECT_EQ(peer.request("NOTIFY", "101", summary(body)).final_status(), 200);
        EXPECT_EQ(ui.take(), expected) << body;
    }
}

TEST_F(PeerRequests, WithoutCountsTheLampSaysWhetherMessagesWait)
{
    start();
    // Without --mwi the counts play no part: 2/8 and 0/8 both give MWI1 beside a "yes", and a
    // count alone gives nothing.
    const std::pair<std::string, messages> cases[] = {
        {"Messages-Waiting: yes\r\nVoice-Message: 2/8 (0/0)\r\n", {"MWI1"}},
        {"Messages-Waiting: yes\r\nVoice-Message: 0/8 (0/0)\r\n", {"MWI1"}},
        {"Messages-Waiting: no\r\nVoice-Message: 0/8 (0/0)\r\n", {"MWI"}},
        {"Voice-Message: 2/8 (0/0)\r\n", {}},
    };
    for (const auto& [body, expected] : cases) {
        EXPECT_EQ(peer.request("NOTIFY", "101", summary(body)).final_status(), 200);
        EXPECT_EQ(ui.take(), expected) << body;
    }
}

TEST_F(PeerRequests, TextMessageKeepsOnlyItsOwnLineEndsAndIsCut)
{
    start();
    const auto message = [&](std::vector<std::string> headers, std::string body) {
        const sip_extras extras{std::move(headers), std::move(body), "text/plain"};
        EXPECT_EQ(peer.request("MESSAGE", "101", extras).final_status(), 200);
        return ui.take();
    };
    EXPECT_THAT(message({}, "hello"), ElementsAre("MSG 200 0 hello"));
    // The %0A in the sender's name decodes to a line feed, which would put "hd" on a line of its
    // own; it reaches the UI as a space. The body keeps its line end but loses the escape
    // character.
    EXPECT_THAT(message({"From: <sip:2%0Ahd@a>;tag=1", "Message-ID: 77"}, "a\r\nb\x1b!"),
                ElementsAre("MSG 2 hd 77 a\r\nb !"));
    // The limit applies to the whole message: "MSG 200 0 " takes 10 of the 1023 characters, so
    // 1013 of the 2000 remain.
    EXPECT_THAT(message({}, std::string(2000, 'x')), ElementsAre(SizeIs(1023)));
}

TEST_F(PeerRequests, WithSeveralServersTheUiIsToldWhichAccountIsMeant)
{
    add_account(2, "101", peer);
    add_account(4, "104", peer);
    start({"--syscfg", "--mul-svr"});
    peer.request("MESSAGE", "104", {{}, "hello", "text/plain"});
    peer.request("NOTIFY", "104", summary("Messages-Waiting: yes\r\n"));
    EXPECT_THAT(ui.take(), ElementsAre("MSG#3 200 0 hello", "LINE3 MWI1"));
}

} // namespace
} // namespace pvx::test
