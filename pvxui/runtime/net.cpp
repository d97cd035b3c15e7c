#include "runtime/net.h"

#include "common/files.h"
#include "common/random.h"
#include "runtime/log.h"
#include "runtime/sockaddr.h"

#include <array>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace pvx::ui {
namespace {

constexpr auto connect_timeout = 10s;
constexpr linger linger_time{1, 5};
constexpr int tcp_backlog = 8;
constexpr int unix_backlog = 1;
constexpr std::uint16_t lowest_random_port = 5000;
constexpr int random_port_attempts = 100;

/// Opens a socket unless there is one, and takes it through the steps.
template <class Steps>
unique_fd prepare(unique_fd sock, int family, int type, Steps steps,
                  source_place place = source_place::here())
{
    if (!sock)
        sock = open_socket(family, type);
    if (sock && steps(sock.get()))
        return sock;
    logsyserr(default_log_level, place);
    return {};
}

template <class Steps>
unique_fd prepare_ipv4(unique_fd sock, int type, const socket_address& address, Steps steps,
                       source_place place = source_place::here())
{
    if (is_valid_addr(address))
        return prepare(std::move(sock), AF_INET, type, steps, place);
    errno = EAFNOSUPPORT;
    logfail(default_log_level, place);
    return {};
}

bool set_linger(int fd)
{
    return ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &linger_time, sizeof linger_time) == 0;
}

bool reuse_address(int fd)
{
    return set_socket_option(fd, SOL_SOCKET, SO_REUSEADDR, 1);
}

bool join_group(int fd, const ipv4_endpoint& group)
{
    const ip_mreq membership{{htonl(group.address.value)}, {INADDR_ANY}};
    return bind_socket(fd, ipv4_endpoint{ipv4_any, group.port}) &&
           ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0;
}

bool bind_random_port(int fd, socket_address& address)
{
    for (int attempt = 0; attempt < random_port_attempts; ++attempt) {
        auto port = static_cast<std::uint16_t>(random_u32());
        if (port < lowest_random_port)
            port += lowest_random_port;
        setsockport(address, port);
        if (bind_socket(fd, address))
            return true;
        if (errno != EINVAL && errno != EADDRINUSE)
            break;
    }
    return false;
}

bool bind_path(int fd, std::string_view path)
{
    const auto address = socket_address::for_path(path);
    if (!address)
        return false;
    remove_file(path);
    return bind_socket(fd, *address);
}

} // namespace

unique_fd tcp_connect(const socket_address& address, unique_fd sock)
{
    return prepare_ipv4(std::move(sock), SOCK_STREAM, address, [&](int fd) {
        if (set_linger(fd) && connect_socket(fd, address, connect_timeout))
            return true;
        dlog("close %d", fd);
        return false;
    });
}

unique_fd tcp_bind(const socket_address& address, unique_fd sock)
{
    return prepare_ipv4(std::move(sock), SOCK_STREAM, address,
                        [&](int fd) { return reuse_address(fd) && bind_socket(fd, address); });
}

unique_fd tcp_listen(const socket_address& address, unique_fd sock)
{
    sock = tcp_bind(address, std::move(sock));
    if (!sock)
        return {};
    return prepare(std::move(sock), AF_INET, SOCK_STREAM,
                   [](int fd) { return set_linger(fd) && ::listen(fd, tcp_backlog) == 0; });
}

unique_fd udp_connect(const socket_address& address, unique_fd sock)
{
    return prepare_ipv4(std::move(sock), SOCK_DGRAM, address,
                        [&](int fd) { return connect_socket(fd, address); });
}

unique_fd udp_bind(socket_address& address, unique_fd sock)
{
    const ipv4_endpoint wanted = address.ipv4().value_or(ipv4_endpoint{});
    return prepare_ipv4(std::move(sock), SOCK_DGRAM, address, [&](int fd) {
        if (!reuse_address(fd))
            return false;
        if (is_multicast_addr(address))
            return join_group(fd, wanted);
        return wanted.port == 0 ? bind_random_port(fd, address) : bind_socket(fd, address);
    });
}

unique_fd unix_listen(std::string_view path, unique_fd sock)
{
    return prepare(std::move(sock), AF_UNIX, SOCK_STREAM,
                   [&](int fd) { return bind_path(fd, path) && ::listen(fd, unix_backlog) == 0; });
}

unique_fd unix_connect(std::string_view path, unique_fd sock)
{
    return prepare(std::move(sock), AF_UNIX, SOCK_STREAM, [&](int fd) {
        const auto address = socket_address::for_path(path);
        return address && connect_socket(fd, *address);
    });
}

unique_fd unix_datagram_listen(std::string_view path, unique_fd sock)
{
    return prepare(std::move(sock), AF_UNIX, SOCK_DGRAM,
                   [&](int fd) { return bind_path(fd, path); });
}

int wait_socket(int fd, short events, duration timeout)
{
    pollfd descriptor{fd, events, 0};
    const int ready = wait_for({&descriptor, 1}, timeout);
    return ready > 0 ? descriptor.revents : ready;
}

std::optional<int> getsockerr(int sock)
{
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &size) == 0)
        return error;
    logsyserr();
    return std::nullopt;
}

std::optional<std::string> get_hostname()
{
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) == 0)
        return name.data();
    logsyserr();
    return std::nullopt;
}

std::optional<ipv4_address> gethostaddr(std::string_view name)
{
    const auto host = name.empty() ? get_hostname() : std::string(name);
    const addrinfo hints{.ai_family = AF_INET};
    addrinfo* found = nullptr;
    if (!host || ::getaddrinfo(host->c_str(), nullptr, &hints, &found) != 0) {
        logfail();
        return std::nullopt;
    }
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owner(found, ::freeaddrinfo);
    return ipv4_of(*found->ai_addr);
}

} // namespace pvx::ui
