/*
 * Puts simulated time under the whole process. The C functions at the end take the place of the
 * library's and pass calls to the living clock, or to the kernel when there is none. advance()
 * repeats turn until wait() finds nothing left before the horizon and marks the clock idle. wait()
 * moves time only if no descriptor is ready, even after the neighbours have acted. The state has
 * no locks, and one pointer names the clock, so use one clock at a time, from one thread.
 */
#include "tests/support/stepped_clock.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace pvx::test {
namespace {

stepped_clock* active_clock = nullptr;
bool waits_for_room = false;

constexpr auto uptime_at_start = 1000s;
constexpr std::time_t date_at_start = 1'800'000'000; // Friday, 15 January 2027, 08:00:00 UTC

// A timer is due only after its expiry, so each wait ends a tick late. The ticks add up, and a
// timer that they have pushed just past the end of an advance still belongs to it.
constexpr duration tick = 1us;
// Room for 500 late ticks: after 20 waits in a row, a timer due at the very end has slid 20us past
// it and still runs.
constexpr duration grace = 500us;

// A loop that turns this often without waiting will never wait.
constexpr int spin_limit = 100'000;

duration to_duration(const timespec& time)
{
    return seconds(time.tv_sec) + duration(time.tv_nsec / 1000);
}

// Goes to the kernel directly, since calling ppoll by name would end in the replacement below and,
// with a living clock, recurse through wait().
int real_ppoll(pollfd* descriptors, nfds_t count, const timespec* timeout, const sigset_t* mask)
{
    timespec rest = timeout ? *timeout : timespec{}; // the kernel writes to it
    // The raw call wants the size of the kernel's signal set, which is smaller than the library's
    // sigset_t, and fails with EINVAL for any other.
    return static_cast<int>(
        ::syscall(SYS_ppoll, descriptors, count, timeout ? &rest : nullptr, mask, _NSIG / 8));
}

int ready_now(pollfd* descriptors, nfds_t count)
{
    const timespec no_wait{};
    return real_ppoll(descriptors, count, &no_wait, nullptr);
}

[[noreturn]] void give_up(const char* reason)
{
    std::fprintf(stderr, "stepped clock: %s\n", reason);
    std::abort();
}

} // namespace

bool program_waits_for_room()
{
    return waits_for_room;
}

stepped_clock::stepped_clock() : date_offset_(seconds(date_at_start))
{
    active_clock = this;
}

stepped_clock::~stepped_clock()
{
    active_clock = nullptr;
}

void stepped_clock::advance(duration time)
{
    horizon_ = now_ + time;
    advancing_ = true;
    int busy_turns = 0;
    do {
        const duration before = now_;
        idle_ = false;
        turn();
        // A wait of zero length still moves the clock by one tick, so a move of a tick or less
        // does not count as progress.
        busy_turns = now_ - before > tick ? 0 : busy_turns + 1;
        if (busy_turns == spin_limit)
            give_up("the event loop spins");
    } while (!idle_);
    advancing_ = false;
}

void stepped_clock::jump(duration time)
{
    const duration end = now_ + time;
    // Each expiry is rung at its own time: with an alarm every 20 ms, a jump of 50 ms from its
    // start rings at 20 and 40, then ends at 50.
    while (ring_alarm_by(end)) {
    }
    now_ = end;
}

void stepped_clock::set_alarm(duration first, duration interval)
{
    // A first expiry of 0 disarms the alarm, as with setitimer. An alarm without an interval
    // thereby ends itself after ringing once.
    alarm_ = first > 0us ? std::optional(now_ + first) : std::nullopt;
    alarm_interval_ = interval;
}

bool stepped_clock::ring_alarm_by(duration time)
{
    if (!alarm_ || *alarm_ > time)
        return false;
    now_ = std::max(now_, *alarm_);
    // Set again before the signal is raised, because the handler runs inside raise() and may set
    // an alarm of its own, which must not be overwritten.
    set_alarm(alarm_interval_, alarm_interval_);
    std::raise(SIGALRM);
    return true;
}

void stepped_clock::set_date(std::time_t time)
{
    date_offset_ = seconds(time) - now_;
}

timespec stepped_clock::read(clockid_t which) const
{
    // Every clock other than CLOCK_REALTIME reads as uptime, so set_date() does not disturb it.
    return to_timespec(now_ + (which == CLOCK_REALTIME ? date_offset_ : duration(uptime_at_start)));
}

int stepped_clock::wait(pollfd* descriptors, nfds_t count, const timespec* timeout)
{
    // The loop's own wait ends a turn. A second wait at the horizon is a blocking call inside a
    // handler, which has to run to its end.
    const bool stops_at_horizon = advancing_ && !idle_;
    idle_ = false;

    int ready = ready_now(descriptors, count);
    if (ready == 0 && neighbours) {
        waits_for_room = std::any_of(descriptors, descriptors + count,
                                     [](const pollfd& entry) { return entry.events & POLLOUT; });
        neighbours();
        waits_for_room = false;
        ready = ready_now(descriptors, count);
    }
    if (ready != 0)
        return ready;

    duration end = timeout ? now_ + to_duration(*timeout) : duration::max();
    if (stops_at_horizon)
        end = std::min(end, horizon_ + grace);
    // An alarm within the wait interrupts it as a real signal would, with the clock standing at
    // the expiry.
    if (ring_alarm_by(end)) {
        errno = EINTR;
        return -1;
    }

    // Matters once a blocking call in a handler has carried the clock beyond horizon and grace: a
    // timer that is due now must still run before the advance may end.
    const bool due_at_once = timeout && to_duration(*timeout) <= tick;
    // In an advance of 100 ms from 0, a wait of 250 ms stops at 100 and makes the clock idle. One
    // of 100 ms lies within the grace, ends at 100.001 and lets the loop turn again.
    if (stops_at_horizon && !due_at_once &&
        (!timeout || now_ + to_duration(*timeout) > horizon_ + grace)) {
        now_ = std::max(now_, horizon_);
        idle_ = true;
    } else if (timeout) {
        now_ += to_duration(*timeout) + tick;
    } else {
        // No timeout, no alarm and no horizon: nothing could end this wait, so the test aborts
        // instead of hanging.
        give_up("a wait without end");
    }
    return 0;
}

} // namespace pvx::test

using pvx::test::active_clock;

extern "C" int clock_gettime(clockid_t which, timespec* time) noexcept
{
    if (!active_clock)
        return static_cast<int>(::syscall(SYS_clock_gettime, which, time));
    *time = active_clock->read(which);
    return 0;
}

extern "C" int nanosleep(const timespec* time, timespec* rest)
{
    if (!active_clock)
        return static_cast<int>(::syscall(SYS_nanosleep, time, rest));
    active_clock->jump(pvx::test::to_duration(*time));
    return 0;
}

extern "C" int setitimer(__itimer_which_t which, const itimerval* value, itimerval* old) noexcept
{
    if (!active_clock)
        return static_cast<int>(::syscall(SYS_setitimer, which, value, old));
    const auto length = [](const timeval& time) {
        return pvx::seconds(time.tv_sec) + pvx::duration(time.tv_usec);
    };
    active_clock->set_alarm(length(value->it_value), length(value->it_interval));
    return 0;
}

extern "C" int ppoll(pollfd* descriptors, nfds_t count, const timespec* timeout,
                     const sigset_t* mask)
{
    if (!active_clock)
        return pvx::test::real_ppoll(descriptors, count, timeout, mask);
    return active_clock->wait(descriptors, count, timeout);
}
