// What the SIP socket sends by itself, and what it keeps from the stack.
#include "common/format.h"
#include "tests/scenario/dolcan/support/call_checks.h"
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

TEST_F(Filters, MalformedRequestIsRefusedBeforeAnythingSeesItAndNeverRings)
{
    start();
    const std::string offer = audio_sdp({peer_media_address, 4000});
    const struct {
        std::vector<std::string> headers;
        int status;
    } cases[] = {
        {{"CSeq: 1 BYE"}, 400},
        {{"CSeq: 1 invite"}, 400},
        {{"CSeq: 4294967296 INVITE"}, 400},
        {{"CSeq: -1 INVITE"}, 400},
        {{"CSeq: 1x INVITE"}, 400},
        {{format("Content-Length: %d", offer.size() + 1)}, 400},
        {{"Content-Length: -1"}, 400},
        {{format("l: %d", offer.size())}, 400}, // a second one
        {{"From:"}, 400},
        {{"To:"}, 400},
        {{"Call-ID:"}, 400},
        {{"CSeq:"}, 400},
        {{"Via:"}, 0}, // nowhere to answer to
    };
    for (const auto& [headers, status] : cases) {
        const std::string& name = headers.front();
        const std::size_t before = peer.received().size();
        const peer_call refused = peer.invite("101", {headers, offer});
        if (status == 0) {
            EXPECT_THAT(peer.received(), SizeIs(before)) << name;
            continue;
        }
        ASSERT_THAT(peer.received(), SizeIs(before + 1)) << name;
        const sip_text answer = peer.received().back();
        EXPECT_EQ(answer.status(), status) << name;
        EXPECT_TRUE(name == "To:" || !answer.to_tag().empty()) << name;

        // A copy gets the same answer, and nothing of the first is kept.
        EXPECT_EQ(transaction_count(), 0U) << name;
        peer.send(refused.invite().text);
        EXPECT_EQ(peer.received().back().text, answer.text) << name;
    }

    const std::string other_version = compose(
        format("INVITE sip:101@%s SIP/3.0", to_string(peer.phone)),
        {format("Via: SIP/2.0/UDP %s;branch=z9hG4bK3", peer.address()), "From: <sip:200@a>;tag=3",
         "To: <sip:101@b>", "Call-ID: three", "CSeq: 1 INVITE", "Max-Forwards: 70"},
        {{}, offer});
    peer.send(other_version);
    EXPECT_EQ(peer.received().back().start_line(), "SIP/2.0 505 Version Not Supported");

    // These checks come before those of the method and the extensions, and an ACK gets no
    // answer.
    EXPECT_EQ(peer.request("FOO", "101", {{"CSeq: 1 INVITE"}}).final_status(), 400);
    EXPECT_EQ(peer.request("OPTIONS", "101", {{"Require: foo", "CSeq: 1 INFO"}}).final_status(),
              400);
    EXPECT_THAT(peer.request("ACK", "101", {{"CSeq: 1 INVITE"}}).statuses(), IsEmpty());
    EXPECT_THAT(ui.messages(), IsEmpty());
    EXPECT_EQ(transaction_count(), 0U);

    EXPECT_EQ(peer.request("OPTIONS", "101", {{"CSeq: 4294967295 OPTIONS"}}).final_status(), 200);
    peer_call c = connect_incoming();
    EXPECT_EQ(c.request("BYE", {{"CSeq: 9 INFO"}}).final_status(), 400);
    EXPECT_EQ(line().state, line_state::connected);
    EXPECT_EQ(c.bye().final_status(), 200);
}

TEST_F(Filters, AnswerWithoutOneOfItsFiveHeadersIsDropped)
{
    start();
    const peer_call call = connect_incoming();
    const std::size_t received = peer.received().size();
    for (const std::string name : {"Via", "From", "To", "Call-ID", "CSeq"})
        peer.send(replaced(call.final_answer(), "\n" + name + ":", "\nSubject:").text);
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
