// No transaction stays for ever, and strangers cannot make the phone keep many.
#include "sip/transactions.h"
#include "tests/scenario/dolcan/support/scenario.h"

namespace pvx::test {
namespace {

using Transactions = Scenario;

TEST_F(Transactions, RefusedRequestsAreReleasedAfter32Seconds)
{
    start();
    std::vector<peer_request> requests;
    for (const char* method : {"SUBSCRIBE", "REGISTER", "PUBLISH", "NOTIFY"}) {
        requests.push_back(peer.request(method, "101", {{"Event: presence"}}));
        clock.advance(1s);
    }
    // The requests went out at 0, 1, 2 and 3 s and it is now 4 s, so this leads to 31.5 s. Each
    // further second passes one deadline, at 32, 33, 34 and 35 s, with half a second to spare on
    // either side.
    clock.advance(27500ms);
    for (std::size_t left = requests.size(); left > 0; --left) {
        EXPECT_EQ(transaction_count(), left);
        clock.advance(1s);
    }
    EXPECT_EQ(transaction_count(), 0U);
    for (const peer_request& request : requests)
        EXPECT_THAT(request.statuses(), ElementsAre(testing::Ge(400)));
}

TEST_F(Transactions, CancelledInviteWaits32SecondsForIts487)
{
    start();
    // The automatic 200 would bring the 487 with it. Here the CANCEL is answered by hand and the
    // INVITE never is.
    peer.automatic.erase("CANCEL");
    peer_call call = place_call();
    call.ring();
    clock.advance(60s);
    ui.hang_up();
    peer.respond(call.take("CANCEL"), 200);
    clock.advance(31s);
    EXPECT_EQ(transaction_count(), 1U);
    clock.advance(1s);
    EXPECT_EQ(transaction_count(), 0U);
}

TEST_F(Transactions, ReinviteLeftWaitingByItsCallIsReleased)
{
    start();
    // A 100 is no final answer, so the re-INVITE is still open when the call ends.
    peer.automatic["re-INVITE"] = 100;
    peer_call call = connect_outgoing();
    ui.send(":hold");
    call.bye();
    clock.advance(33s);
    EXPECT_EQ(transaction_count(), 0U);
}

TEST_F(Transactions, FloodPushesOutTheOldestStrangersButNotARingingCall)
{
    start();
    const peer_call call = peer.invite();
    // This makes the ringing call older than all the strangers that follow.
    clock.advance(40s);

    const peer_request oldest = peer.request("OPTIONS");
    peer.acknowledges = false;
    for (std::size_t count = 0; count < dolcan::max_stranger_transactions; ++count)
        peer.request(count % 2 ? "INVITE" : "PUBLISH", "nobody");
    const peer_request newest = peer.request("OPTIONS");
    // The one on top of the limit is the ringing call.
    EXPECT_EQ(transaction_count(), dolcan::max_stranger_transactions + 1);

    // A transaction that is still there repeats its answer; a new one makes up a new tag.
    peer.send(newest.message.text);
    peer.send(oldest.message.text);
    EXPECT_EQ(newest.answers().at(1).to_tag(), newest.answers().at(0).to_tag());
    EXPECT_NE(oldest.answers().at(1).to_tag(), oldest.answers().at(0).to_tag());

    peer.acknowledges = true;
    ui.lift();
    EXPECT_EQ(call.final_status(), 200);
}

TEST_F(Transactions, LongRequestsCountForMany)
{
    start();
    for (int count = 0; count < 10; ++count)
        peer.request("OPTIONS", "101", {{"Subject: " + std::string(40'000, 'x')}});
    // Ten requests are far from many by number, but with 40,000 characters each only three are
    // kept.
    EXPECT_EQ(transaction_count(), 3U);
}

TEST_F(Transactions, CallForgetsAnInviteWhoseAnswersHaveNowhereToGo)
{
    start();
    // No port can be 99999, so the Via yields no address to answer to.
    peer.invite("101", {{"Via: SIP/2.0/UDP 127.0.0.1:99999;branch=z9hG4bKx"}});
    EXPECT_EQ(transaction_count(), 0U);
    EXPECT_TRUE(!line().cur_call || !line().cur_call->inv_trans);
    // The handset is used once more to show that the call copes without its transaction.
    ui.lift();
    ui.hang_up();
}

} // namespace
} // namespace pvx::test
