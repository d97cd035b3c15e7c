/*
 * Moves the calling process into network and mount namespaces of its own, which the processes it
 * starts inherit. An ordinary user first becomes root in a new user namespace, since the other
 * steps need that right. Any failure aborts the program.
 */
#include "tests/system/support/private_network.h"

#include "common/console.h"
#include "common/socket.h"

#include <cstdlib>
#include <fstream>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>

namespace pvx::test {
namespace {

// Going on without the namespace would put the test's traffic on the machine's own network.
void require(bool done, std::string_view what)
{
    if (!done) {
        print_error("private network: cannot %s: %m\n", what);
        std::abort();
    }
}

void write_setting(const char* path, const std::string& value)
{
    require((std::ofstream(path) << value << std::flush).good(), path);
}

void become_root()
{
    // The ids are read before unshare(), after which they are unmapped. User 1000 gives "0 1000
    // 1", root inside for 1000 outside.
    const std::string user = format("0 %d 1", ::geteuid());
    const std::string group = format("0 %d 1", ::getegid());
    require(::unshare(CLONE_NEWUSER) == 0, "make a user namespace");
    // Without this the kernel refuses an unprivileged process the write to gid_map.
    write_setting("/proc/self/setgroups", "deny");
    write_setting("/proc/self/uid_map", user);
    write_setting("/proc/self/gid_map", group);
}

} // namespace

private_network::private_network()
{
    if (::geteuid() != 0)
        become_root();
    require(::unshare(CLONE_NEWNET | CLONE_NEWNS) == 0, "make the namespaces");
    require(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, "detach the mounts");

    ifreq loopback{};
    std::string_view("lo").copy(loopback.ifr_name, IFNAMSIZ - 1);
    loopback.ifr_flags = IFF_UP;
    // A new network namespace starts with loopback down.
    require(::ioctl(open_socket(AF_INET, SOCK_DGRAM).get(), SIOCSIFFLAGS, &loopback) == 0,
            "bring loopback up");
}

} // namespace pvx::test
