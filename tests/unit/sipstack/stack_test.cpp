#include "sipstack/stack.h"

#include "common/descriptor.h"
#include "common/format.h"
#include "sipstack/message.h"
#include "sipstack/stack_settings.h"
#include "tests/support/stepped_clock.h"

#include <gmock/gmock.h>

namespace pvx::dolcan {
namespace {

using testing::ElementsAre;

std::string sip_text(std::string_view start_line, std::string_view method,
                     std::string_view transport)
{
    return format("%s\r\nVia: SIP/2.0/%s 10.0.0.2;branch=z9hG4bK1\r\nFrom: <sip:1@a>;tag=1\r\n"
                  "To: <sip:2@a>\r\nCall-ID: c\r\nCSeq: 2 %s\r\nContent-Length: 0\r\n\r\n",
                  start_line, transport, method);
}

struct Transactions : testing::Test {
    Transactions()
    {
        stack_settings = {};
        osip_t* osip = stack.osip.get();
        osip_set_application_context(osip, this);
        osip_set_cb_send_message(osip, [](osip_transaction_t* t, osip_message_t*, char*, int, int) {
            of(t).sent_at.push_back(of(t).clock.elapsed().count());
            return 0;
        });
        for (int kind = 0; kind < OSIP_KILL_CALLBACK_COUNT; ++kind)
            osip_set_kill_transaction_callback(osip, kind, [](int, osip_transaction_t* t) {
                of(t).ended_at = of(t).clock.elapsed();
                ++of(t).ended;
            });
        clock.turn = [this] {
            osip_transaction_loop(stack);
            wait_for({}, sip_stack_get_timeout(stack));
            sip_stack_run_timers(stack);
        };
    }

    static Transactions& of(osip_transaction_t* transaction)
    {
        return *static_cast<Transactions*>(
            osip_get_application_context(static_cast<osip_t*>(transaction->config)));
    }

    void send(std::string_view method, std::string_view transport = "UDP")
    {
        auto request =
            osip_message_parse2(sip_text(format("%s sip:a SIP/2.0", method), method, transport));
        ASSERT_TRUE(sip_stack_send_request(stack, std::move(request)));
    }

    test::stepped_clock clock;
    sip_stack stack;
    std::vector<std::int64_t> sent_at;
    std::optional<milliseconds> ended_at;
    std::size_t ended = 0;
};

TEST_F(Transactions, RegisterDoublesFromT1UpToT2UntilTimerF)
{
    set_osip_timer_value(200ms, 2s, 6s, 0s);
    send("REGISTER");
    clock.advance(60s);
    EXPECT_THAT(sent_at, ElementsAre(0, 200, 600, 1400, 3000, 5000));
    EXPECT_EQ(ended_at, 6s);
}

TEST_F(Transactions, InviteDoublesWithoutCapUntilTimerB)
{
    set_osip_timer_value(200ms, 2s, 0s, 20s);
    send("INVITE");
    clock.advance(60s);
    EXPECT_THAT(sent_at, ElementsAre(0, 200, 600, 1400, 3000, 6200, 12600));
    EXPECT_EQ(ended_at, 20s);
}

TEST_F(Transactions, ProvisionalAnswerSlowsARequestToFourSecondsWhateverT2Is)
{
    set_osip_timer_value(1s, 8s, 10s, 0s);
    send("REGISTER");
    clock.advance(100ms);
    EXPECT_FALSE(sip_stack_deliver(
        stack, message_parse_event(sip_text("SIP/2.0 100 Trying", "REGISTER", "UDP"))));
    clock.advance(60s);
    EXPECT_THAT(sent_at, ElementsAre(0, 4100, 8100));
}

TEST_F(Transactions, ReliableTransportIsNotRetransmitted)
{
    send("REGISTER", "TCP");
    clock.advance(60s);
    EXPECT_THAT(sent_at, ElementsAre(0));
    EXPECT_EQ(ended_at, 32s);
}

TEST_F(Transactions, ABurstOfAnsweredRequestsEndsTheOldestEarly)
{
    for (std::size_t sent = 0; sent <= max_lingering_transactions; ++sent) {
        EXPECT_EQ(ended_at, std::nullopt);
        const auto own_branch = [&](std::string text) {
            return text.insert(text.find("z9hG4bK1") + 8, std::to_string(sent));
        };
        sip_stack_send_request(
            stack, osip_message_parse2(own_branch(sip_text("BYE sip:a SIP/2.0", "BYE", "UDP"))));
        clock.settle();
        sip_stack_deliver(
            stack, message_parse_event(own_branch(sip_text("SIP/2.0 200 OK", "BYE", "UDP"))));
        clock.advance(10ms);
    }
    EXPECT_LT(ended_at.value_or(5s), 1s);
}

// A busy phone sends several requests in one turn, before the timers have run.
TEST_F(Transactions, AnsweredRequestsSentTogetherStayWithinTheBound)
{
    std::size_t sent = 0;
    for (; sent < 4 * max_lingering_transactions; sent += 2) {
        for (const std::size_t each : {sent, sent + 1}) {
            const auto own_branch = [&](std::string text) {
                return text.insert(text.find("z9hG4bK1") + 8, std::to_string(each));
            };
            sip_stack_send_request(stack, osip_message_parse2(own_branch(
                                              sip_text("BYE sip:a SIP/2.0", "BYE", "UDP"))));
            sip_stack_deliver(
                stack, message_parse_event(own_branch(sip_text("SIP/2.0 200 OK", "BYE", "UDP"))));
        }
        clock.advance(10ms);
    }
    EXPECT_LE(sent - ended, max_lingering_transactions + 1);
}

TEST_F(Transactions, RefusalOfAnInviteIsRepeatedFromT1UntilTimerH)
{
    set_osip_timer_value(300ms, 0s, 0s, 0s);
    auto stray = sip_stack_deliver(
        stack, message_parse_event(sip_text("INVITE sip:a SIP/2.0", "INVITE", "UDP")));
    ASSERT_TRUE(stray);
    osip_transaction_t* transaction = sip_stack_accept_request(stack, std::move(stray));
    ASSERT_TRUE(transaction);
    sip_stack_send_response(stack, *transaction,
                            osip_message_parse2(sip_text("SIP/2.0 486 Busy", "INVITE", "UDP")));
    clock.advance(13s);
    EXPECT_THAT(sent_at, ElementsAre(0, 300, 900, 2100, 4500, 8500, 12500));
    clock.advance(60s);
    EXPECT_EQ(ended_at, 32s);

    sip_stack_release(stack, *transaction);
    EXPECT_EQ(sip_stack_transaction_count(stack), 0U);
    EXPECT_EQ(sip_stack_get_timeout(stack), std::nullopt);
}

TEST_F(Transactions, ReceivedMessagesFindTheirTransactionByBranchAndSentBy)
{
    const auto received = [](std::string_view method, std::string_view via_branch) {
        std::string text = sip_text(format("%s sip:a SIP/2.0", method), method, "UDP");
        return message_parse_event(
            text.replace(text.find("10.0.0.2;branch=z9hG4bK1"), 24, std::string(via_branch)));
    };
    const auto accept = [&](std::string_view method, std::string_view via_branch) {
        event_ptr stray = sip_stack_deliver(stack, received(method, via_branch));
        EXPECT_TRUE(stray) << method << " " << via_branch;
        return stray ? sip_stack_accept_request(stack, std::move(stray)) : nullptr;
    };
    for (int other = 0; other < 40; ++other)
        accept("OPTIONS", format("10.0.0.2;branch=z9hG4bK-o%d", other));
    osip_transaction_t* invite = accept("INVITE", "10.0.0.2;branch=z9hG4bK7");
    ASSERT_TRUE(invite);
    sip_stack_send_response(stack, *invite,
                            osip_message_parse2(sip_text("SIP/2.0 486 Busy", "INVITE", "UDP")));
    clock.settle();
    ASSERT_EQ(sent_at.size(), 1U);

    // A copy of the INVITE has the refusal sent again; the ACK ends that.
    EXPECT_FALSE(sip_stack_deliver(stack, received("INVITE", "10.0.0.2;branch=z9hG4bK7")));
    clock.settle();
    EXPECT_EQ(sent_at.size(), 2U);
    EXPECT_FALSE(sip_stack_deliver(stack, received("ACK", "10.0.0.2;branch=Z9HG4BK7")) &&
                 sip_stack_deliver(stack, received("ACK", "10.0.0.2;branch=z9hG4bK7")));

    // The same branch from another sender, or with another method, is another transaction.
    EXPECT_TRUE(sip_stack_deliver(stack, received("INVITE", "10.0.0.9;branch=z9hG4bK7")));
    EXPECT_TRUE(accept("CANCEL", "10.0.0.2;branch=z9hG4bK7"));
    EXPECT_FALSE(sip_stack_deliver(stack, received("CANCEL", "10.0.0.2;branch=z9hG4bK7")));

    // Branches of RFC 2543 name nothing, so there the library's own search decides.
    EXPECT_TRUE(accept("BYE", "10.0.0.2;branch=2543"));
    for (const char* via : {"10.0.0.2;branch=2543", "10.0.0.2", "10.0.0.2;branch=z9hG4bK-o1"}) {
        event_ptr event = received("BYE", via);
        const bool library_finds =
            osip_transaction_find(&stack.osip->osip_nist_transactions, event.get()) != nullptr;
        EXPECT_EQ(!sip_stack_deliver(stack, std::move(event)), library_finds) << via;
    }
}

} // namespace
} // namespace pvx::dolcan
