// The timer queue. A timer is a function and the object that it is called with; the pair also names
// the timer when it is cancelled. An object's timers end with the object.
#pragma once

#include "common/clock.h"
#include "kernel/klist.h"
#include "kernel/object.h"

#include <concepts>
#include <optional>

namespace pvx::dolcan {

struct ktimer;

enum class timer_result {
    done,
    again, // after the same interval
};

/// The base of whatever timers are armed for. Its destructor cancels those still running.
struct timer_owner {
    timer_owner() = default;
    timer_owner(const timer_owner&) = delete;
    timer_owner& operator=(const timer_owner&) = delete;

    ktimer* armed_on = nullptr; // set for as long as the owner has a timer
    int armed_count = 0;

protected:
    ~timer_owner();
};

template <class T>
using timer_callback = timer_result (*)(T&);

/// A callback and its argument, with the argument's type put aside until the call.
struct timer_target {
    using erased_callback = void (*)();

    template <std::derived_from<timer_owner> T>
    timer_target(timer_callback<T> function, T& argument)
        : callback(reinterpret_cast<erased_callback>(function)), owner(&argument),
          invoke([](erased_callback erased, timer_owner& base) {
              return reinterpret_cast<timer_callback<T>>(erased)(static_cast<T&>(base));
          })
    {
    }

    bool operator==(const timer_target& other) const
    {
        return callback == other.callback && owner == other.owner;
    }

    erased_callback callback;
    timer_owner* owner; // null once the owner has died inside the callback
    timer_result (*invoke)(erased_callback, timer_owner&);
};

struct ktimer_item : obj_header {
    ktimer_item(ktimer& queue, milliseconds period, const timer_target& what);
    ~ktimer_item();

    instant expiry;
    milliseconds interval;
    timer_target target;
};

struct ktimer_item_cmp {
    bool operator()(const ktimer_item& a, const ktimer_item& b) const
    {
        return a.expiry < b.expiry;
    }
};

struct ktimer : obj_header {
    ktimer() : obj_header("ktimer", nullptr) {}

    klist<ktimer_item, ktimer_item_cmp> items;
    ktimer_item* firing = nullptr; // out of the list while its callback runs
};

void ktimer_set(ktimer& queue, milliseconds delay, const timer_target& target);
void ktimer_reset(ktimer& queue, const timer_target& target);
bool ktimer_is_set(const ktimer& queue, const timer_target& target);

/// Arms one more timer. Equal expiries fire in the order of arming, and a delay of 0 ms is a call
/// deferred until the current handler has returned.
template <class T>
void ktimer_set(ktimer& queue, milliseconds delay, timer_callback<T> callback, T& owner)
{
    ktimer_set(queue, delay, {callback, owner});
}

/// Cancels the earliest timer of this pair, if any. A callback cannot cancel its own timer: its
/// result decides.
template <class T>
void ktimer_reset(ktimer& queue, timer_callback<T> callback, T& owner)
{
    ktimer_reset(queue, {callback, owner});
}

/// Arms the timer in place of one that may be running.
template <class T>
void ktimer_restart(ktimer& queue, milliseconds delay, timer_callback<T> callback, T& owner)
{
    ktimer_reset(queue, callback, owner);
    ktimer_set(queue, delay, callback, owner);
}

/// Fires every timer whose expiry has passed.
void ktimer_run(ktimer& queue);

/// The time until the next timer, 0 when one is due, nothing when the queue is empty.
std::optional<duration> ktimer_get_timeout(const ktimer& queue);

} // namespace pvx::dolcan
