// What an account sends beside its REGISTERs: the message-summary subscription, text messages and
// read receipts.
#include "tests/scenario/dolcan/support/scenario.h"

namespace pvx::test {
namespace {

// The waits that subscribe_after checks count from the moment it is called, because it moves the
// clock itself.
struct Subscription : Scenario {
    sip_text first_subscribe()
    {
        // The peer must not answer by itself here, since the tests choose the status and the
        // lifetime that the phone gets back.
        peer.automatic.erase("SUBSCRIBE");
        start({"--mwi", "1", "--exp-mode", "1", "--noalive"});
        return subscribe_after(1s);
    }

    sip_text subscribe_after(seconds time)
    {
        // A wait of 50 s is checked as silence up to 49.99 s and a request by 50 s, so a refresh
        // that is early or late fails.
        clock.advance(time - 10ms);
        EXPECT_FALSE(peer.has("SUBSCRIBE")) << "before " << time.count() << " s";
        clock.advance(10ms);
        return peer.take("SUBSCRIBE");
    }
};

TEST_F(Subscription, IsRefreshedInItsDialogAtHalfTheLifetime)
{
    // The Date below is still expected in GMT, so the stored zone must not reach the header.
    store["TZ"] = "GMT+8";
    const sip_text first = first_subscribe();
    EXPECT_EQ(first.uri(), "sip:101@" + peer.address());
    EXPECT_EQ(first.header("Event"), "message-summary");
    EXPECT_EQ(first.header("Accept"), "application/simple-message-summary");
    EXPECT_EQ(first.header("Expires"), "3600");
    EXPECT_EQ(first.header("Date"), "Fri,  15  Jan  2027  16:00:02 GMT");
    EXPECT_EQ(first.call_id(), peer.requests("REGISTER").front().call_id());

    // The lifetime granted, 100 s, takes the place of the 3600 s asked for, and half of it gives
    // the 50 s wait.
    peer.respond(first, 200, {{"Expires: 100", "To: <sip:101@pbx>;tag=box"}});
    const sip_text second = subscribe_after(50s);
    EXPECT_EQ(second.from_tag(), first.from_tag());
    EXPECT_EQ(second.to_tag(), "box");

    // A lifetime of 0 leaves the earlier one in force, so the next refresh again comes after 50 s.
    // The 481 then ends the dialog, and the new SUBSCRIBE goes without a To tag.
    peer.respond(second, 200, {{"Expires: 0"}});
    peer.respond(subscribe_after(50s), 481);
    EXPECT_EQ(subscribe_after(15s).to_tag(), "");
}

TEST_F(Subscription, AcceptedIsAsGoodAsOk)
{
    // A message-summary server may take the subscription before it has the summary.
    peer.respond(first_subscribe(), 202, {{"Expires: 100"}});
    subscribe_after(50s);
}

TEST_F(Subscription, FailuresLengthenTheWaitToAnHourAndARefusalEndsIt)
{
    constexpr auto lingering = 5s; // of the refused transaction
    sip_text request = first_subscribe();
    // The first failure gives 5 + 10 = 15 s and the 29th 5 + 290 = 295 s; the 30th and 31st both
    // give 3605 s, which shows that the wait stays at its limit.
    for (int failures = 1; failures <= 31; ++failures) {
        peer.respond(request, 503);
        request = subscribe_after(lingering + (failures < 30 ? failures * 10s : 3600s));
    }
    peer.respond(request, 405);
    // Two hours is longer than the longest retry wait of 3605 s, so a retry that was still pending
    // would show.
    clock.advance(2h);
    EXPECT_FALSE(peer.has("SUBSCRIBE"));
}

TEST_F(Subscription, WaitsForTheRegistration)
{
    peer.automatic.erase("REGISTER");
    start({"--mwi", "1"});
    clock.advance(9s);
    // The 2 s count from this 200 and not from the start, which is already 9 s past.
    peer.respond(peer.requests("REGISTER").front(), 200);
    subscribe_after(2s);
}

using AccountMessages = Scenario;

TEST_F(AccountMessages, TextIsSentWithItsLineEndsAndCutToItsLimit)
{
    start({"--domain", "example.org"});
    // The first line end parts the command from the text, and the later one belongs to the text.
    ui.send_datagram("MSG 200\nhello\nthere");
    const sip_text message = peer.take("MESSAGE");
    EXPECT_EQ(message.uri(), "sip:200@" + peer.address());
    EXPECT_EQ(message.header("To"), "<sip:200@example.org>");
    EXPECT_EQ(message.header("Content-Type"), "text/plain");
    EXPECT_EQ(message.body(), "hello\nthere");

    ui.send("MSG 200\n" + std::string(1500, 'x'));
    const sip_text cut = peer.take("MESSAGE");
    EXPECT_EQ(cut.header("Content-Length"), "1023");
    EXPECT_EQ(cut.body(), std::string(1023, 'x'));

    ui.send_datagram("MSG 200");
    EXPECT_FALSE(peer.has("MESSAGE"));
}

TEST_F(AccountMessages, ReceiptNamesTheMessageAndComesFromTheChosenNumber)
{
    start({"--mul-num", "--u2", "102"});
    ui.send("NTF #2200 m-17");
    const sip_text receipt = peer.take("NOTIFY");
    EXPECT_EQ(receipt.uri(), "sip:200@" + peer.address());
    EXPECT_EQ(uri_of(receipt.header("From")), "sip:102@127.0.0.1");
    EXPECT_EQ(receipt.header("Event"), "message-status");
    EXPECT_EQ(receipt.body(), "Messages-Read: yes\r\nMessage-ID: m-17");

    // An identifier this long sends nothing at all, where a long text is cut and sent.
    ui.send("NTF 200 " + std::string(36, 'x'));
    EXPECT_FALSE(peer.has("NOTIFY"));
}

TEST_F(AccountMessages, MarkChoosesTheServer)
{
    scripted_peer& other = add_peer();
    add_account(2, "101", peer);
    add_account(3, "102", other);
    start({"--syscfg", "--mul-svr"});
    // Account 2 is on the first peer, so a mark that counted accounts would bring the message
    // there. The mark 9 matches no server, and its message goes nowhere.
    ui.send("MSG #2200\nhello");
    ui.send("MSG #9200\nhello");
    EXPECT_THAT(other.requests("MESSAGE"), SizeIs(1));
    EXPECT_THAT(peer.requests("MESSAGE"), IsEmpty());
}

} // namespace
} // namespace pvx::test
