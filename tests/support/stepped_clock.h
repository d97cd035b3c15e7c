// Time that moves only when everybody waits. While a stepped_clock lives, it replaces the process's
// clock_gettime, nanosleep and ppoll, so libosip2's timers follow it as well as ours: a wait with
// nothing to wake it takes no time and moves the clock to its end. setitimer is replaced too:
// SIGALRM is raised at each expiry that the clock passes.
#pragma once

#include "common/clock.h"

#include <functional>
#include <optional>
#include <poll.h>

namespace pvx::test {

class stepped_clock {
public:
    stepped_clock();
    stepped_clock(const stepped_clock&) = delete;
    ~stepped_clock();

    /// One turn of the event loop under test, which advance and settle run.
    std::function<void()> turn;

    /// Lets the scripted neighbours serve their sockets. It runs whenever the program would wait,
    /// so it can answer a blocking request too, and it must not wait itself.
    std::function<void()> neighbours;

    /// Runs the loop until the time has passed and nothing is left to do.
    void advance(duration time);

    /// Runs the loop until nothing is left to do just now.
    void settle() { advance(0s); }

    /// Moves the clock without running the loop.
    void jump(duration time);

    /// Moves the time of day alone, as setting the date does.
    void set_date(std::time_t time);

    /// Whole milliseconds since the clock was made.
    milliseconds elapsed() const { return duration_cast<milliseconds>(now_); }

    // The replaced system calls.
    timespec read(clockid_t which) const;
    int wait(pollfd* descriptors, nfds_t count, const timespec* timeout);
    void set_alarm(duration first, duration interval);

private:
    /// Moves to the alarm and raises it, when it comes by the given time.
    bool ring_alarm_by(duration time);

    duration now_{0};
    duration date_offset_;
    duration horizon_{0}; // where the running advance ends
    bool advancing_ = false;
    bool idle_ = false;
    std::optional<duration> alarm_;
    duration alarm_interval_{0};
};

/// For a neighbour while it is served: whether the program is waiting to write somewhere.
bool program_waits_for_room();

} // namespace pvx::test
