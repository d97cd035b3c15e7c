// Headers that a peer spells in their compact forms (RFC 3261 7.3.3) mean what their long names
// mean, including those that the SIP library leaves to the phone to read.
#include "tests/scenario/dolcan/support/call_checks.h"

namespace pvx::test {
namespace {

using CompactForms = Scenario;

TEST_F(CompactForms, OutcomeOfATransferEndsTheTransferredCall)
{
    start();
    peer_call first = connect_incoming();
    ui.send(":transfer");
    ui.dial("300");
    ui.hang_up();
    peer.respond(first.take("REFER"), 202);

    // The event is named only as "o:", so the BYE expected below shows that the phone read the
    // short name and took the 200 in the body for the end of the transfer.
    const peer_request outcome = first.request(
        "NOTIFY", {{"o: refer;id=2", "Subscription-State: terminated;reason=noresource"},
                   "SIP/2.0 200 OK\r\n",
                   "message/sipfrag"});
    EXPECT_EQ(outcome.final_status(), 200);
    EXPECT_TRUE(first.has("BYE"));
    clock.advance(2001ms);
    EXPECT_THAT(line().ct_sessions, IsEmpty());
}

TEST_F(CompactForms, MessageSummaryLightsTheLampInsideTheSubscriptionAndOutside)
{
    start({"--mwi", "1"});
    clock.advance(1s);
    const sip_text subscribe = peer.take("SUBSCRIBE");
    // From and To change places because the server is now the one that sends, and "tag=box" marks
    // its end of the dialog, which the phone's first SUBSCRIBE could not name yet.
    const std::string in_subscription[] = {"Call-ID: " + subscribe.call_id(),
                                           "From: " + subscribe.header("To") + ";tag=box",
                                           "To: " + subscribe.header("From")};
    const struct {
        std::vector<std::string> headers;
        const char* body;
        const char* lamp;
    } cases[] = {
        {{"o: message-summary"}, "Messages-Waiting: yes\r\nVoice-Message: 2/4\r\n", "MWI2"},
        {{"O: Message-Summary", in_subscription[0], in_subscription[1], in_subscription[2]},
         "Messages-Waiting: no\r\n",
         "MWI"},
    };
    // Both cases run on the same phone in this order, one outside the subscription and one inside
    // it. ElementsAre takes no extra message, so each NOTIFY must bring the UI its one lamp
    // message and nothing more.
    for (const auto& [headers, body, lamp] : cases) {
        const peer_request notify =
            peer.request("NOTIFY", "101", {headers, body, "application/simple-message-summary"});
        EXPECT_EQ(notify.final_status(), 200) << lamp;
        EXPECT_THAT(ui.take(), ElementsAre(lamp));
    }
}

TEST_F(CompactForms, ReferSendsThePhoneToItsTarget)
{
    start();
    peer_call first = connect_incoming();
    // "r:" is Refer-To and "b:" is Referred-By.
    const peer_request refer = first.request(
        "REFER", {{format("r: <sip:300@%s>", peer.address()), "b: <sip:200@example.org>"}});
    EXPECT_EQ(refer.final_status(), 202);
    peer_call target = peer.take_call();
    EXPECT_EQ(target.invite().uri(), format("sip:300@%s;transport=udp", peer.address()));
    target.answer();
    // The body is that of a final result, so the target has to answer before this NOTIFY is taken.
    EXPECT_EQ(first.take("NOTIFY").body(), "SIP/2.0 200 OK\r\n");
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(target.rtp()));
}

} // namespace
} // namespace pvx::test
