#include "runtime/timer.h"

#include "runtime/logged_call.h"

#include <algorithm>

namespace pvx::ui {
namespace {

// The armed timers, earliest first, linked through themselves: arming allocates nothing.
timer* first_armed = nullptr;
std::uint64_t last_serial = 0;

void arm(timer& which, instant expiry, int count)
{
    stop_timer(which);
    timer** link = &first_armed;
    while (*link && (*link)->node.expiry <= expiry)
        link = &(*link)->node.next;
    which.node = {expiry, count, ++last_serial, *link};
    *link = &which;
}

timer* first_due(instant now, std::uint64_t newest_serial)
{
    for (timer* each = first_armed; each && each->node.expiry <= now; each = each->node.next) {
        if (each->node.serial <= newest_serial)
            return each;
    }
    return nullptr;
}

} // namespace

timer::timer(milliseconds time, std::function<void()> on_expiry, std::string_view label)
    : period(time), callback(std::move(on_expiry)), name(label)
{
}

timer::~timer()
{
    stop_timer(*this);
}

void start_timer(timer& which, int count)
{
    arm(which, monotonic_now() + which.period, count);
}

void set_timeout(timer& which, instant expiry)
{
    arm(which, expiry, 1);
}

bool stop_timer(timer& which)
{
    if (!timer_is_armed(which))
        return false;
    timer** link = &first_armed;
    while (*link != &which)
        link = &(*link)->node.next;
    *link = which.node.next;
    which.node = {};
    return true;
}

bool timer_is_armed(const timer& which)
{
    return which.node.serial != 0;
}

std::optional<duration> time_to_next_timer()
{
    if (!first_armed)
        return std::nullopt;
    return std::max(first_armed->node.expiry - monotonic_now(), 0us);
}

std::optional<duration> timer_check_timeout()
{
    const instant now = monotonic_now();
    const std::uint64_t newest_serial = last_serial;
    while (timer* due = first_due(now, newest_serial)) {
        if (const int count = due->node.count; count == 1)
            stop_timer(*due);
        else
            start_timer(*due, count > 0 ? count - 1 : forever);
        run_logged(due->name, due->callback);
    }
    return time_to_next_timer();
}

} // namespace pvx::ui
