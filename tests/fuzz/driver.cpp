// What libFuzzer calls, and the walls around the program that it feeds: a network with nothing but
// loopback, files in a memory of its own, no other process to start or signal, and the same dice
// and ports for each input.
#include "common/console.h"
#include "common/text.h"
#include "tests/fuzz/door.h"
#include "tests/support/temp_root.h"
#include "tests/system/support/private_network.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <random>
#include <sanitizer/common_interface_defs.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>

namespace pvx::test {
namespace {

constexpr std::time_t seconds_per_input = 30;
constexpr std::uint16_t first_port = 10000;

door::entry chosen_door;
timer_t watchdog;
std::minstd_rand dice;
std::uint16_t next_port;

std::map<std::string_view, door::entry>& doors()
{
    static std::map<std::string_view, door::entry> all;
    return all;
}

void choose_door()
{
    const auto found = doors().find(text_of(std::getenv("PVX_DOOR")));
    if (found == doors().end()) {
        print_error("PVX_DOOR must name one of these:\n");
        for (const auto& [name, feed] : doors())
            print("%s\n", name);
        std::exit(2);
    }
    chosen_door = found->second;
}

void build_walls()
{
    static const private_network network;
    temp_root::parent = "/dev/shm";
    require(::mount("none", "/dev/shm", "tmpfs", 0, "size=64m") == 0, "no folder for the roots");

    // Closed connections would soon hold every port.
    std::ofstream("/proc/sys/net/ipv4/tcp_max_tw_buckets") << 0;
}

/// libFuzzer's own time-out needs SIGALRM and the time of day, and the stepped clock has both.
void create_watchdog()
{
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGABRT;
    require(::timer_create(CLOCK_MONOTONIC, &event, &watchdog) == 0, "no watchdog");
}

void set_watchdog(std::time_t limit)
{
    const itimerspec once{{}, {limit, 0}};
    ::timer_settime(watchdog, 0, &once, nullptr);
}

} // namespace

door::door(std::string_view name, entry feed)
{
    doors().emplace(name, feed);
}

void require(bool condition, std::string_view complaint)
{
    if (!condition) {
        __sanitizer_report_error_summary(format("BROKEN: %s", complaint).c_str());
        std::abort();
    }
}

} // namespace pvx::test

using namespace pvx::test;

extern "C" int LLVMFuzzerInitialize(int* count, char*** arguments)
{
    choose_door();
    build_walls();
    create_watchdog();
    GTEST_FLAG_SET(break_on_failure, true); // what a scripted neighbour objects to is a finding

    static std::string no_timeout = "-timeout=0";
    static std::vector<char*> extended(*arguments, *arguments + *count);
    extended.insert(extended.end(), {no_timeout.data(), nullptr});
    *arguments = extended.data();
    ++*count;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    dice.seed();
    next_port = first_port;
    set_watchdog(seconds_per_input);
    chosen_door(pvx::as_text({data, size}));
    set_watchdog(0);
    return 0;
}

// An input frees far less than this, and memory that is soon used again costs no page faults.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1:malloc_context_size=12";
}

extern "C" ssize_t getrandom(void* buffer, std::size_t size, unsigned)
{
    for (std::uint8_t& byte : pvx::byte_span(static_cast<std::uint8_t*>(buffer), size))
        byte = static_cast<std::uint8_t>(dice() >> 8);
    return static_cast<ssize_t>(size);
}

// Ports and the root's name end up in the environment, where the C library keeps every value for
// good. With new ones for each input, libFuzzer would look for a leak each time and soon give up.

extern "C" char* mkdtemp(char* pattern) noexcept
{
    return ::mkdir(pattern, S_IRWXU) == 0 ? pattern : nullptr;
}

extern "C" int bind(int fd, const sockaddr* address, socklen_t size) noexcept
{
    sockaddr_in numbered{};
    if (address->sa_family == AF_INET) {
        std::memcpy(&numbered, address, sizeof numbered);
        if (numbered.sin_port == 0)
            numbered.sin_port = htons(next_port++);
        address = reinterpret_cast<const sockaddr*>(&numbered);
    }
    return static_cast<int>(::syscall(SYS_bind, fd, address, size));
}

extern "C" int posix_spawn(pid_t*, const char*, const posix_spawn_file_actions_t*,
                           const posix_spawnattr_t*, char* const*, char* const*)
{
    return ENOENT;
}

extern "C" int kill(pid_t, int) noexcept
{
    errno = ESRCH;
    return -1;
}
