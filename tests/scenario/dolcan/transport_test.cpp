// What the SIP socket sends by itself, and what it keeps from the stack.
#include "common/format.h"
#include "tests/scenario/dolcan/support/scenario.h"
#include "tests/support/scripted_udp.h"

namespace pvx::test {
namespace {

struct Keepalive : Scenario {
    /// The seconds, of the next so many, in which the registrar gets a keepalive.
    std::vector<int> keepalives_within(int count)
    {
        std::vector<int> times;
        for (int second = 1; second <= count; ++second) {
            clock.advance(1s);
            while (const auto datagram = registrar.receive()) {
                EXPECT_EQ(*datagram, (bytes{'\r', '\n', 0}));
                times.push_back(second);
            }
        }
        return times;
    }

    /// All SIP goes to `peer`, so that the registrar sees nothing but the keepalives.
    void start_behind_proxy(options extra = {})
    {
        extra.insert(extra.end(), {"-s", format("localhost:%d", registrar.address().port),
                                   "--obdproxy", peer.address()});
        launch(extra);
        clock.settle();
    }

    scripted_udp registrar;
};

TEST_F(Keepalive, GoesToTheRegistrarAfterEachIntervalWithoutTraffic)
{
    store["SIP_KEEPALIVE_INTERVAL"] = "5";
    start_behind_proxy();
    EXPECT_THAT(keepalives_within(17), ElementsAre(5, 10, 15));
    EXPECT_EQ(registrar.last_sender, peer.phone);

    peer.request("OPTIONS");
    EXPECT_THAT(keepalives_within(14), ElementsAre(8, 13));
}

TEST_F(Keepalive, CanBeSwitchedOff)
{
    start_behind_proxy({"--noalive"});
    EXPECT_THAT(keepalives_within(30), IsEmpty());
}

struct Filters : Scenario {
    static std::vector<int> repeats_of(int status, const peer_call& call)
    {
        std::vector<int> delays; // in milliseconds after the first
        std::optional<milliseconds> first;
        for (const sip_text& answer : call.answers()) {
            if (answer.status() == status && first)
                delays.push_back(static_cast<int>((answer.time - *first).count()));
            else if (answer.status() == status)
                first = answer.time;
        }
        return delays;
    }

    static sip_text replaced(sip_text message, std::string_view part, std::string_view by)
    {
        message.text.replace(message.text.find(part), part.size(), by);
        return message;
    }
};

TEST_F(Filters, SpamIsDroppedOnlyWhenAskedForAndOnlyFromThatAgent)
{
    const sip_extras spammer{{"User-Agent: RTC/1.2"}};
    start();
    EXPECT_EQ(connect_incoming().request("BYE", spammer).final_status(), 200);

    start({"--spam"});
    peer_call call = connect_incoming();
    EXPECT_THAT(call.request("BYE", spammer).statuses(), IsEmpty());
    EXPECT_EQ(call.request("BYE", {{"User-Agent: RTC/1.3"}}).final_status(), 200);
}

TEST_F(Filters, MessageWithoutOneOfItsFiveHeadersIsDropped)
{
    start();
    const peer_call call = connect_incoming();
    const std::size_t received = peer.received().size();
    for (const std::string name : {"Via", "From", "To", "Call-ID", "CSeq"}) {
        for (const sip_text& whole : {call.invite(), call.final_answer()})
            peer.send(replaced(whole, "\n" + name + ":", "\nSubject:").text);
    }
    EXPECT_THAT(peer.received(), SizeIs(received));
    EXPECT_EQ(transaction_count(), 0U);
    EXPECT_THAT(ui.messages(), IsEmpty());
}

TEST_F(Filters, AnswerIsRepeatedUntilItsOwnAck)
{
    start();
    peer.acknowledges = false;
    const peer_call call = connect_incoming();
    const sip_text answer = call.final_answer();
    peer.ack(replaced(answer, answer.to_tag(), "other"));
    peer.ack(replaced(answer, "CSeq: ", "CSeq: 7"));
    clock.advance(1200ms);
    peer.ack(answer);
    clock.advance(5s);
    EXPECT_THAT(repeats_of(200, call), ElementsAre(500, 1000));
}

TEST_F(Filters, AnswerThatIsNeverAcknowledgedIsRepeatedForTenSeconds)
{
    start();
    peer.acknowledges = false;
    const peer_call call = connect_incoming();
    clock.advance(70s);
    EXPECT_NEAR(repeats_of(200, call).back(), 10'000, 500);
    EXPECT_THAT(repeats_of(180, call), IsEmpty());
}

TEST_F(Filters, RingingIsRepeatedEachMinuteUntilTheFinalAnswer)
{
    store["UNANSWER_EXP"] = "600";
    start();
    const peer_call call = peer.invite();
    clock.advance(130s);
    ui.send("DND");
    clock.advance(130s);
    EXPECT_THAT(repeats_of(180, call), ElementsAre(60'000, 120'000));
}

TEST_F(Filters, CopyOfAnAnsweredInviteIsNoNewCall)
{
    start();
    const peer_call call = connect_incoming();
    const std::size_t answers = call.answers().size();
    clock.advance(9s);
    peer.send(call.invite().text);
    EXPECT_THAT(call.answers(), SizeIs(answers));
    EXPECT_THAT(ui.messages(), IsEmpty());
}

TEST_F(Filters, EachCopyOfAnAnswerGetsTheSameAck)
{
    start();
    peer_call call = connect_outgoing();
    clock.advance(9s);
    call.answer();
    const std::vector<sip_text> acks = call.requests("ACK");
    ASSERT_THAT(acks, SizeIs(2));
    EXPECT_EQ(acks[1].text, acks[0].text);
    EXPECT_THAT(ui.messages(), IsEmpty());
}

} // namespace
} // namespace pvx::test
