/*
 * Reads a process's memory, descriptors, CPU time and sleeps from /proc and its CPU clock; a
 * figure that cannot be had throws instead of passing for 0.
 */
#include "tests/system/support/resources.h"

#include "common/format.h"

#include <ctime>
#include <filesystem>
#include <fstream>

namespace pvx::test {
namespace {

// Takes the first line whose text before the colon is the name: of "VmHWM:  5124 kB", to_int gets
// what follows the colon. A process that is gone yields no lines and ends in the throw.
int proc_value(pid_t pid, std::string_view file_name, std::string_view name)
{
    std::ifstream file(format("/proc/%d/%s", pid, file_name));
    for (std::string line; std::getline(file, line);) {
        if (const text_halves field = split_once(line, ':'); field.before == name)
            return to_int(field.after);
    }
    throw std::runtime_error(format("process %d has no %s", pid, name));
}

} // namespace

int resident_kib(pid_t pid)
{
    return proc_value(pid, "smaps_rollup", "Rss"); // exact, where the status file lags
}

int peak_resident_kib(pid_t pid)
{
    return proc_value(pid, "status", "VmHWM");
}

int open_descriptors(pid_t pid)
{
    const std::filesystem::directory_iterator entries(format("/proc/%d/fd", pid));
    // Asked about the calling process, the count includes the descriptor that reads this folder.
    return static_cast<int>(std::distance(entries, {}));
}

std::chrono::nanoseconds cpu_time(pid_t pid)
{
    clockid_t clock{};
    timespec used{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &used) != 0)
        throw std::runtime_error(format("process %d has no CPU clock", pid));
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

int wakeups(pid_t pid)
{
    return proc_value(pid, "status", "voluntary_ctxt_switches");
}

} // namespace pvx::test
