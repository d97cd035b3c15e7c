// The timers of the event loop, on the monotonic clock. Whoever needs one keeps it as a member and
// starts and stops it as often as it likes; it stops when it dies. A callback may start, stop or
// destroy any timer, its own included.
#pragma once

#include "common/clock.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace pvx::ui {

/// The count of a timer that fires until it is stopped.
constexpr int forever = -1;

struct timer {
    timer() = default;
    timer(milliseconds time, std::function<void()> on_expiry, std::string_view label = {});
    timer(const timer&) = delete;
    timer& operator=(const timer&) = delete;
    ~timer();

    milliseconds period{0}; // read at each arming
    std::function<void()> callback;
    std::string_view name; // a literal, for the logged-call stack

    /// Belongs to the timer queue.
    struct queue_node {
        instant expiry;
        int count = 0;
        std::uint64_t serial = 0; // the order of arming; 0 while not armed
        timer* next = nullptr;
    } node;
};

/// Arms the timer for `count` firings a period apart, the first a period from now, in place of any
/// it had. A count of 0 or less never runs out. Equal expiries fire in the order of arming.
void start_timer(timer& which, int count = 1);

/// Arms the timer for one firing at the given time.
void set_timeout(timer& which, instant expiry);

/// False when the timer was not armed.
bool stop_timer(timer& which);

bool timer_is_armed(const timer& which);

/// The time until the next expiry, 0 when that has passed, nothing when no timer is armed.
std::optional<duration> time_to_next_timer();

/// Fires what is due, but nothing that is armed meanwhile, and gives time_to_next_timer.
std::optional<duration> timer_check_timeout();

} // namespace pvx::ui
