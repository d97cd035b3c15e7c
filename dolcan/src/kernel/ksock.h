// The sockets that the main loop waits on. Nobody sends directly: a datagram is queued on its
// socket, and the socket's send callback takes it from there when the descriptor is writable. A
// socket that never blocks is sent on before each wait as well: it is writable nearly always, and
// a poll to learn that would cost more than the sending and delay every answer.
#pragma once

#include "common/socket.h"
#include "kernel/klist.h"
#include "kernel/object.h"

#include <functional>

namespace pvx::dolcan {

struct ksock;

struct send_buf : obj_header {
    send_buf(ksock& socket, byte_view datagram, const socket_address& address);

    bytes data;
    socket_address destination; // empty on a connected socket
};

struct ksock_callbacks {
    std::function<void(ksock&)> send;    // sends the head of the queue
    std::function<void(ksock&)> receive; // reads what is ready
    std::function<void(ksock&)> error;   // error or hang-up
};

/// A queue that is this long loses its oldest datagram for each new one.
constexpr std::size_t max_queued_datagrams = 256;

/// When the queue of a socket is sent.
enum class send_mode {
    when_writable, // after a wait that reports it writable
    at_once,       // before each wait too; only for a descriptor that does not block
};

struct ksock : obj_header {
    ksock(int descriptor, ksock_callbacks handlers, send_mode sending);

    int fd; // not owned; -1 once unregistered
    klist<send_buf> send_queue;
    ksock_callbacks callbacks; // any of them may be empty
    bool send_paused = false;  // set while the receiver is full although poll says writable
    send_mode sending;
};

struct ksock_cmp {
    bool operator()(const ksock& a, const ksock& b) const { return a.fd < b.fd; }
};

using ksock_list = klist<ksock, ksock_cmp>;

/// What ksock_dns_sendto needs of a name resolver.
struct name_service {
    using completion = std::function<void(std::optional<ipv4_address>)>;

    /// The address, when it is known without asking.
    virtual std::optional<ipv4_address> lookup(std::string_view name) = 0;

    /// Asks, and calls the completion once from the main loop.
    virtual void go(std::string_view name, completion done) = 0;

protected:
    ~name_service() = default;
};

ksock& ksock_register(ksock_list& list, int fd, ksock_callbacks callbacks,
                      send_mode sending = send_mode::when_writable);

/// No callback of the socket runs after this, so its owner may close it, even inside a callback.
void ksock_unregister(ksock_list& list, int fd);

ksock* ksock_find(const ksock_list& list, int fd);

/// Queues a datagram; false when the descriptor is not registered.
bool ksock_sendto(ksock_list& list, int fd, byte_view data, const socket_address& destination);

/// The same for a connected socket.
bool ksock_send(ksock_list& list, int fd, byte_view data);

/// Queues a datagram for a dotted address or a known name. For any other name it is parked until
/// the look-up ends, and dropped if that fails.
bool ksock_dns_sendto(ksock_list& list, int fd, byte_view data, const host_port& destination,
                      name_service& resolver);

/// Sends what the sockets that never block have queued. Sending may arm timers, so this comes
/// before the time-out of the next wait is reckoned.
void ksock_send_at_once(ksock_list& list);

/// Waits once, for at most the time-out if there is one, and runs the callbacks of what is ready.
bool ksock_run(ksock_list& list, std::optional<duration> timeout);

} // namespace pvx::dolcan
