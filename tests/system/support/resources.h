// What a process is using, as the kernel counts it.
#pragma once

#include <chrono>
#include <sys/types.h>

namespace pvx::test {

/// The sanitizers keep freed memory aside, so under them resident memory says nothing.
#ifdef __SANITIZE_ADDRESS__
constexpr bool memory_is_measurable = false;
#else
constexpr bool memory_is_measurable = true;
#endif

int resident_kib(pid_t pid);
int peak_resident_kib(pid_t pid);
int open_descriptors(pid_t pid);

/// Of all its threads.
std::chrono::nanoseconds cpu_time(pid_t pid);

/// How often its first thread has gone to sleep.
int wakeups(pid_t pid);

} // namespace pvx::test
