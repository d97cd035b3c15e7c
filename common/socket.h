// IPv4 and Unix socket addresses as values, and the socket calls that take them. No call here
// raises SIGPIPE; failures leave their reason in errno.
#pragma once

#include "common/descriptor.h"

#include <compare>
#include <sys/socket.h>

namespace pvx {

struct ipv4_address {
    std::uint32_t value = 0; // host byte order

    auto operator<=>(const ipv4_address&) const = default;
};

constexpr ipv4_address ipv4_any{0};
constexpr ipv4_address ipv4_loopback{0x7F000001};

struct ipv4_endpoint {
    ipv4_address address;
    std::uint16_t port = 0;

    auto operator<=>(const ipv4_endpoint&) const = default;
};

/// Whatever inet_aton accepts.
std::optional<ipv4_address> parse_ipv4(std::string_view dotted);

/// The leading decimal number, when it is a port (0 to 65535).
std::optional<std::uint16_t> parse_port(std::string_view text);

struct host_port {
    std::string host;
    std::uint16_t port = 0;
};

/// Splits "host[:port]". A port that is out of range becomes 0, which nothing can be sent to.
host_port split_host_port(std::string_view text, std::uint16_t default_port);

std::string to_string(ipv4_address address);
std::string to_string(const ipv4_endpoint& endpoint); // "address:port"

/// An address of any family in the kernel's form, or none.
class socket_address {
public:
    socket_address() = default;
    socket_address(const ipv4_endpoint& endpoint);
    socket_address(const sockaddr_storage& storage, socklen_t size);

    /// The Unix socket at a path of the board (see paths.h); nothing when that is too long.
    static std::optional<socket_address> for_path(std::string_view path);

    bool empty() const { return size_ <= sizeof(sa_family_t); }
    int family() const { return storage_.ss_family; }
    std::optional<ipv4_endpoint> ipv4() const;

    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage_); }
    socklen_t size() const { return size_; }

private:
    sockaddr_storage storage_{};
    socklen_t size_ = 0;
};

/// A non-blocking socket that other programs do not inherit.
unique_fd open_socket(int family, int type);

bool bind_socket(int fd, const socket_address& address);

/// Connects a non-blocking socket, waiting for at most the time-out.
bool connect_socket(int fd, const socket_address& address, duration timeout = 0s);

/// The next connection of a listening socket, non-blocking like those of open_socket.
unique_fd accept_socket(int fd);

bool set_socket_option(int fd, int level, int name, int value);
std::optional<socket_address> local_address(int fd);

/// One send, to the connected peer when the destination is empty. Safe in a signal handler.
ssize_t send_to(int fd, byte_view data, const socket_address& destination = {});

/// One receive: the filled part of the buffer, which is empty at the end of a stream.
std::optional<byte_span> receive_from(int fd, byte_span buffer, socket_address* source = nullptr);

/// Sends all of the data on a non-blocking stream before the deadline.
bool send_all(int fd, byte_view data, instant deadline);

/// Fills the buffer from a non-blocking stream before the deadline; its end gives ECONNRESET.
bool receive_all(int fd, byte_span buffer, instant deadline);

} // namespace pvx
