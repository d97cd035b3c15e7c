#include "kernel/ksock.h"

#include <array>
#include <gtest/gtest.h>

namespace pvx::dolcan {
namespace {

struct scripted_names : name_service {
    std::optional<ipv4_address> lookup(std::string_view name) override
    {
        return name == "known" ? std::optional(ipv4_loopback) : std::nullopt;
    }
    void go(std::string_view, completion done) override { asked.push_back(std::move(done)); }

    std::vector<completion> asked;
};

struct Sockets : testing::Test {
    Sockets()
    {
        std::array<int, 2> pair{};
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair.data());
        ours.reset(pair[0]);
        theirs.reset(pair[1]);
        socket = &ksock_register(
            list, ours.get(),
            {.send = [this](ksock& s) { trace += as_text(klist_pop(s.send_queue)->data); },
             .receive = [this](ksock&) { trace += 'R'; },
             .error = [this](ksock&) { trace += 'E'; }});
    }

    std::string passes(int count)
    {
        while (count-- > 0)
            EXPECT_TRUE(ksock_run(list, 0ms));
        return std::exchange(trace, "");
    }

    ksock_list list;
    unique_fd ours;
    unique_fd theirs;
    ksock* socket;
    std::string trace;
};

TEST_F(Sockets, QueueDrainsAFewDatagramsAPassAndLosesItsOldestWhenFull)
{
    EXPECT_FALSE(ksock_send(list, theirs.get(), as_bytes("x")));
    ksock_send(list, ours.get(), as_bytes("a"));
    ksock_send(list, ours.get(), as_bytes("b"));
    for (std::size_t i = 1; i < max_queued_datagrams; ++i)
        ksock_send(list, ours.get(), as_bytes("c"));
    EXPECT_EQ(passes(1), "bccccccc");
    socket->send_paused = true;
    EXPECT_EQ(passes(1), "");
}

TEST_F(Sockets, SocketThatNeverBlocksIsSentOnBeforeTheWait)
{
    ksock_send(list, ours.get(), as_bytes("a"));
    ksock_send_at_once(list);
    EXPECT_EQ(trace, "");
    socket->sending = send_mode::at_once;
    ksock_send_at_once(list);
    EXPECT_EQ(trace, "a");

    // A callback that takes nothing is waiting for room, which only a poll can tell.
    int attempts = 0;
    socket->callbacks.send = [&](ksock&) { ++attempts; };
    ksock_send(list, ours.get(), as_bytes("b"));
    ksock_send_at_once(list);
    EXPECT_EQ(attempts, 1);
}

TEST_F(Sockets, HangUpRunsReceiveThenErrorUnlessTheSocketLeftInBetween)
{
    theirs.reset();
    EXPECT_EQ(passes(1), "RE");
    socket->callbacks.receive = [this](ksock& s) { ksock_unregister(list, s.fd); };
    EXPECT_EQ(passes(1), "");
    EXPECT_TRUE(list.empty());
}

TEST_F(Sockets, DatagramForAnUnknownNameWaitsForItsLookUp)
{
    scripted_names names;
    ksock_dns_sendto(list, ours.get(), as_bytes("a"), {"slow", 1}, names);
    ksock_dns_sendto(list, ours.get(), as_bytes("b"), {"missing", 1}, names);
    ksock_dns_sendto(list, ours.get(), as_bytes("c"), {"known", 1}, names);
    ksock_dns_sendto(list, ours.get(), as_bytes("d"), {"10.0.0.1", 1}, names);
    EXPECT_EQ(passes(4), "cd");

    ASSERT_EQ(names.asked.size(), 2U);
    names.asked[1](std::nullopt);
    names.asked[0](ipv4_address{7});
    EXPECT_EQ(klist_first(socket->send_queue)->destination.ipv4(), (ipv4_endpoint{{7}, 1}));
    EXPECT_EQ(passes(2), "a");
}

} // namespace
} // namespace pvx::dolcan
