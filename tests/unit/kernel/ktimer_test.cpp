#include "kernel/ktimer.h"

#include "tests/support/stepped_clock.h"

#include <gtest/gtest.h>

namespace pvx::dolcan {
namespace {

struct probe : timer_owner {
    explicit probe(std::string& out) : trace(out) {}

    std::string& trace;
    std::unique_ptr<probe>* self = nullptr;
};

template <char Mark, timer_result Result = timer_result::done>
timer_result note(probe& p)
{
    p.trace += Mark;
    return Result;
}

constexpr auto periodic = note<'p', timer_result::again>;

struct Timers : testing::Test {
    void run_after(duration time)
    {
        clock.jump(time);
        ktimer_run(queue);
    }

    test::stepped_clock clock;
    ktimer queue;
    std::string trace;
    probe owner{trace};
};

TEST_F(Timers, FireOnlyAfterTheirExpiryAndInTheOrderOfArming)
{
    EXPECT_EQ(ktimer_get_timeout(queue), std::nullopt);
    ktimer_set(queue, 5ms, note<'c'>, owner);
    ktimer_set(queue, 0ms, note<'a'>, owner);
    ktimer_set(queue, 0ms, note<'b'>, owner);
    run_after(0us);
    EXPECT_EQ(trace, "");
    run_after(1us);
    EXPECT_EQ(trace, "ab");
    clock.jump(1s);
    EXPECT_EQ(ktimer_get_timeout(queue), 0ms);
}

TEST_F(Timers, KeepTheirRhythmUnlessFarBehindAndIgnoreTheDate)
{
    ktimer_set(queue, 500ms, periodic, owner);
    clock.set_date(0);
    run_after(600ms);
    EXPECT_EQ(ktimer_get_timeout(queue), 400ms);
    run_after(1500ms);
    EXPECT_EQ(trace, "pppp");
    clock.set_date(2'000'000'000);
    run_after(3400ms);
    EXPECT_EQ(trace, "ppppp");
    EXPECT_EQ(ktimer_get_timeout(queue), 500ms);
}

TEST_F(Timers, ResetRemovesOnlyTheEarliestOfItsPair)
{
    probe other(trace);
    ktimer_set(queue, 1ms, note<'a'>, other);
    ktimer_set(queue, 30ms, note<'a'>, owner);
    ktimer_set(queue, 20ms, note<'a'>, owner);
    ktimer_set(queue, 10ms, note<'b'>, owner);
    ktimer_reset(queue, note<'a'>, owner);
    run_after(25ms);
    EXPECT_EQ(trace, "ab");
    run_after(10ms);
    EXPECT_EQ(trace, "aba");
}

TEST_F(Timers, EndWithTheirOwnerEvenInsideItsOwnCallback)
{
    auto doomed = std::make_unique<probe>(trace);
    doomed->self = &doomed;
    ktimer_set(queue, 2ms, periodic, *doomed);
    ktimer_set<probe>(
        queue, 1ms,
        [](probe& p) {
            p.self->reset();
            return timer_result::again;
        },
        *doomed);
    run_after(1s);
    EXPECT_EQ(trace, "");
    EXPECT_TRUE(queue.items.empty());
}

} // namespace
} // namespace pvx::dolcan
