#include "common/socket.h"

#include "common/format.h"
#include "common/paths.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstring>
#include <sys/un.h>

namespace pvx {

std::optional<ipv4_address> parse_ipv4(std::string_view dotted)
{
    in_addr address{};
    if (::inet_aton(std::string(dotted).c_str(), &address) == 0)
        return std::nullopt;
    return ipv4_address{ntohl(address.s_addr)};
}

std::optional<std::uint16_t> parse_port(std::string_view text)
{
    const int port = to_int(text);
    if (port < 0 || port > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

host_port split_host_port(std::string_view text, std::uint16_t default_port)
{
    const auto [host, port, has_port] = split_once(text, ':');
    return {std::string(host), has_port ? parse_port(port).value_or(0) : default_port};
}

std::string to_string(ipv4_address address)
{
    const std::uint32_t bits = address.value;
    return format("%d.%d.%d.%d", bits >> 24, bits >> 16 & 0xFF, bits >> 8 & 0xFF, bits & 0xFF);
}

std::string to_string(const ipv4_endpoint& endpoint)
{
    return format("%s:%d", to_string(endpoint.address), endpoint.port);
}

socket_address::socket_address(const ipv4_endpoint& endpoint) : size_(sizeof(sockaddr_in))
{
    const sockaddr_in address{AF_INET, htons(endpoint.port), {htonl(endpoint.address.value)}, {}};
    std::memcpy(&storage_, &address, sizeof address);
}

socket_address::socket_address(const sockaddr_storage& storage, socklen_t size)
    : storage_(storage), size_(size)
{
}

std::optional<socket_address> socket_address::for_path(std::string_view path)
{
    const std::string real_path = platform_path(path);
    sockaddr_un address{AF_UNIX, {}};
    if (real_path.empty() || real_path.size() >= sizeof address.sun_path) {
        errno = real_path.empty() ? ENOENT : ENAMETOOLONG;
        return std::nullopt;
    }
    real_path.copy(address.sun_path, real_path.size());

    socket_address result;
    std::memcpy(&result.storage_, &address, sizeof address);
    result.size_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + real_path.size() + 1);
    return result;
}

std::optional<ipv4_endpoint> socket_address::ipv4() const
{
    if (family() != AF_INET)
        return std::nullopt;
    sockaddr_in address{};
    std::memcpy(&address, &storage_, sizeof address);
    return ipv4_endpoint{{ntohl(address.sin_addr.s_addr)}, ntohs(address.sin_port)};
}

unique_fd open_socket(int family, int type)
{
    return unique_fd(::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

bool bind_socket(int fd, const socket_address& address)
{
    return ::bind(fd, address.get(), address.size()) == 0;
}

bool connect_socket(int fd, const socket_address& address, duration timeout)
{
    if (::connect(fd, address.get(), address.size()) == 0)
        return true;
    if (errno != EINPROGRESS || !wait_ready(fd, POLLOUT, monotonic_now() + timeout))
        return false;

    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return false;
    errno = error;
    return error == 0;
}

unique_fd accept_socket(int fd)
{
    return unique_fd(retry_interrupted(
        [&] { return ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC); }));
}

bool set_socket_option(int fd, int level, int name, int value)
{
    return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

std::optional<socket_address> local_address(int fd)
{
    sockaddr_storage storage{};
    socklen_t size = sizeof storage;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &size) != 0)
        return std::nullopt;
    return socket_address(storage, size);
}

ssize_t send_to(int fd, byte_view data, const socket_address& destination)
{
    const bool connected = destination.empty();
    return retry_interrupted([&] {
        return ::sendto(fd, data.data(), data.size(), MSG_NOSIGNAL,
                        connected ? nullptr : destination.get(),
                        connected ? 0 : destination.size());
    });
}

std::optional<byte_span> receive_from(int fd, byte_span buffer, socket_address* source)
{
    sockaddr_storage storage{};
    socklen_t size = sizeof storage;
    const ssize_t count = retry_interrupted([&] {
        return ::recvfrom(fd, buffer.data(), buffer.size(), 0,
                          reinterpret_cast<sockaddr*>(&storage), &size);
    });
    if (count < 0)
        return std::nullopt;
    if (source)
        *source = {storage, size};
    return buffer.first(count);
}

bool send_all(int fd, byte_view data, instant deadline)
{
    while (!data.empty()) {
        if (const ssize_t count = send_to(fd, data); count >= 0)
            data = data.subspan(count);
        else if (errno != EAGAIN || !wait_ready(fd, POLLOUT, deadline))
            return false;
    }
    return true;
}

bool receive_all(int fd, byte_span buffer, instant deadline)
{
    while (!buffer.empty()) {
        const auto received = receive_from(fd, buffer);
        if (!received) {
            if (errno != EAGAIN || !wait_ready(fd, POLLIN, deadline))
                return false;
        } else if (received->empty()) {
            errno = ECONNRESET;
            return false;
        } else {
            buffer = buffer.subspan(received->size());
        }
    }
    return true;
}

} // namespace pvx
