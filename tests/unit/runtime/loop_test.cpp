// The event loop with its timers, descriptors, tasks and signals.
#include "runtime/app.h"
#include "runtime/scheduler.h"
#include "runtime/signals.h"
#include "tests/support/stepped_clock.h"

#include <gmock/gmock.h>
#include <unistd.h>

namespace pvx::ui {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Owns both ends of a pipe, so a test can close one end early by resetting it.
struct pipe_ends {
    pipe_ends()
    {
        std::array<int, 2> ends{};
        EXPECT_EQ(::pipe(ends.data()), 0);
        reader.reset(ends[0]);
        writer.reset(ends[1]);
    }

    unique_fd reader;
    unique_fd writer;
};

struct Loop : testing::Test {
    // The clock runs a turn of the loop as it advances, so callbacks fire at exact simulated times
    // without real waiting.
    Loop() { clock.turn = app_turn; }

    /// A callback that notes its name and the time.
    std::function<void()> note(std::string_view name)
    {
        // Only the view of the name is copied, not its characters, so pass a literal or other text
        // that outlives the callback.
        return [=, this] { calls.push_back(format("%s@%d", name, clock.elapsed().count())); };
    }

    test::stepped_clock clock;
    std::vector<std::string> calls;
};

TEST_F(Loop, TimersFireTheirCountInOrderWhateverTheDate)
{
    timer thrice(100ms, note("a"));
    timer once(100ms, note("b"));
    timer restarted(150ms, note("c"));
    start_timer(thrice, 3);
    start_timer(once);
    start_timer(restarted, forever);
    // At 120 ms both "a" and "b" have fired, in the order they were started. Starting "c" again
    // replaces its endless run, due at 150, by a single one at 120 + 150 = 270. The changed date
    // must not shift any of this.
    clock.advance(120ms);
    clock.set_date(0);
    start_timer(restarted);
    clock.advance(1h);
    EXPECT_THAT(calls, ElementsAre("a@100", "b@100", "a@200", "c@270", "a@300"));
    EXPECT_FALSE(stop_timer(thrice));
    EXPECT_EQ(timer_check_timeout(), std::nullopt);
}

TEST_F(Loop, TimerCallbackMayRestartAndDestroyTimers)
{
    timer again(0ms, [&] {
        note("again")();
        start_timer(again);
    });
    auto victim = std::make_unique<timer>(0ms, note("victim"));
    std::unique_ptr<timer> killer;
    // The callback destroys another timer that is due and then its own. last_words lives in the
    // closure, so the closure has to outlast the timer while it runs.
    killer = std::make_unique<timer>(0ms, [&, last_words = note("killer")] {
        victim.reset();
        killer.reset();
        last_words();
    });
    start_timer(again);
    start_timer(*killer, forever);
    start_timer(*victim);

    // A timer restarted with no delay is due again at once, yet waits for the next pass; otherwise
    // this call would not return.
    EXPECT_EQ(timer_check_timeout(), 0us);
    EXPECT_THAT(calls, ElementsAre("again@0", "killer@0"));
}

TEST_F(Loop, SocketCallbackMayChangeTheRegistry)
{
    const pipe_ends ready;
    // The byte is never read, so the descriptor stays ready for both polls.
    write_all(ready.writer.get(), as_bytes("x"));
    const auto watch = [&](const std::function<void()>& work) {
        return register_sock(ready.reader.get(), POLLIN, [work](sock_flags) { work(); });
    };
    std::array<sock_registration, 3> places;
    // Replaces its own registration while running and removes the next one. In the first pass the
    // removed callback must not run, nor the new one, which gets its turn in the second.
    places[0] = watch([&] {
        places[0] = watch(note("new"));
        unregister_sock(places[1]);
    });
    places[1] = watch(note("gone"));
    places[2] = watch(note("third"));

    poll_registered_socks(0s);
    poll_registered_socks(0s);
    EXPECT_THAT(calls, ElementsAre("third@0", "third@0", "new@0"));
    EXPECT_EQ(registered_sock_count(), 2U);
}

TEST_F(Loop, DescriptorThatHasHungUpDoesNotMakeItSpin)
{
    pipe_ends dead;
    // Closing the writer raises a hang-up that poll reports without being asked, and it persists.
    // The callback is therefore limited to once a second: 0, 1000 and 2000 within 2500 ms.
    dead.writer.reset();
    const auto place = register_sock(dead.reader.get(), POLLIN, [&](sock_flags flags) {
        note(flags.error ? "error" : "fine")();
    });
    clock.advance(2500ms);
    EXPECT_THAT(calls, ElementsAre("error@0", "error@1000", "error@2000"));
}

TEST_F(Loop, TasksRunOneToAPassAndTheRestAtTheEnd)
{
    scheduler_task moved(note("moved")), plain(note("plain")), urgent(note("urgent"));
    scheduler_task cancelled(note("cancelled"));
    // Scheduling "moved" a second time does not run it twice but puts it behind "plain". The lower
    // number, 1, goes before 5.
    for (scheduler_task* task : {&moved, &cancelled, &plain, &moved})
        schedule_task(*task, 5);
    schedule_task(urgent, 1);
    EXPECT_TRUE(cancel_task(cancelled));

    _app_schedule();
    EXPECT_THAT(calls, ElementsAre("urgent@0"));
    // An exit status keeps only the low eight bits: 300 - 256 = 44. The tasks still waiting run
    // before app_run returns.
    app_quit(300);
    EXPECT_EQ(app_run(), 44);
    EXPECT_THAT(calls, ElementsAre("urgent@0", "plain@0", "moved@0"));
    EXPECT_EQ(time_to_next_timer(), std::nullopt);
}

TEST_F(Loop, WatchedSignalRunsItsCallbackFromTheLoop)
{
    const signal_watch hangup(SIGHUP, note("hangup"));
    // Two signals before the loop turns merge into one callback, and nothing runs at the moment of
    // raising.
    std::raise(SIGHUP);
    std::raise(SIGHUP);
    EXPECT_THAT(calls, IsEmpty());
    clock.advance(1s);
    EXPECT_THAT(calls, ElementsAre("hangup@0"));
}

TEST(IntervalTimer, TicksWhileTheLoopIsBlockedAndEndsInTheLoop)
{
    // Atomic because the tick callback interrupts this waiting code. The third tick returns false,
    // which ends the timer, but its end callback waits for app_run.
    std::atomic<int> ticks = 0;
    itimer pace([&] { return ++ticks < 3; }, [] { app_quit(9); });
    start_itimer(pace, 1ms, 1ms);

    // On the real clock, with the real signal.
    const instant deadline = monotonic_now() + 10s;
    while (ticks < 3 && monotonic_now() < deadline)
        sleep_for(1ms);
    ASSERT_EQ(ticks, 3);
    EXPECT_EQ(app_run(), 9);
}

TEST_F(Loop, StoppedIntervalTimerCallsNothing)
{
    int ticks = 0;
    itimer pace([&] { return ++ticks < 3; }, note("end"));
    // Ticks fall at 1500 and 1540 ms, so two have come by 1550; the third falls in the sleep and
    // ends the timer.
    start_itimer(pace, 1500ms, 40ms);
    clock.advance(1550ms);
    EXPECT_EQ(ticks, 2);
    sleep_for(1s); // it ends, and the loop has not heard of it yet
    // The end is already pending here, and stopping must withdraw it.
    stop_itimer(pace);
    clock.advance(1s);
    EXPECT_EQ(ticks, 3);
    EXPECT_THAT(calls, IsEmpty());
}

} // namespace
} // namespace pvx::ui
