// Time as a platform service. Timers and deadlines read the monotonic clock, so that setting the
// date neither stalls nor fires them; only dates and call records read the time of day.
#pragma once

#include <chrono>
#include <ctime>

namespace pvx {

using namespace std::chrono_literals;
using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;

using duration = std::chrono::microseconds;
using instant = std::chrono::time_point<std::chrono::steady_clock, duration>;

instant monotonic_now();

/// Seconds since 1970.
std::time_t time_of_day();

/// Sets the board's clock. Beneath PVX_ROOT the wish is only logged.
bool set_time_of_day(std::time_t time);

/// Blocks the process; signals do not shorten the wait.
void sleep_for(duration time);

timespec to_timespec(duration time);

} // namespace pvx
