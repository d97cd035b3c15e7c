#include "common/clock.h"

#include "common/console.h"
#include "common/paths.h"

#include <cerrno>
#include <sys/time.h>

namespace pvx {

instant monotonic_now()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return instant(seconds(now.tv_sec) + duration(now.tv_nsec / 1000));
}

std::time_t time_of_day()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

bool set_time_of_day(std::time_t time)
{
    if (!platform_root().empty()) {
        print_error("PVX_ROOT is set: the clock is not set to %d\n", time);
        return true;
    }
    const timeval value{time, 0};
    return ::settimeofday(&value, nullptr) == 0;
}

void sleep_for(duration time)
{
    timespec rest = to_timespec(time);
    while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

timespec to_timespec(duration time)
{
    const auto whole = duration_cast<seconds>(time);
    return {static_cast<std::time_t>(whole.count()),
            static_cast<long>((time - whole).count() * 1000)};
}

} // namespace pvx
