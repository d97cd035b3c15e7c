#include "kernel/ksock.h"

#include "kernel/log.h"

namespace pvx::dolcan {
namespace {

// Few enough for the buffer of a socket that polls as writable.
constexpr int max_sends_per_pass = 8;

void enqueue(ksock& socket, byte_view data, const socket_address& destination)
{
    if (socket.send_queue.size() == max_queued_datagrams)
        klist_pop(socket.send_queue);
    klist_push_back(socket.send_queue, std::make_unique<send_buf>(socket, data, destination));
}

/// The completion that holds a datagram until its destination's address is known.
name_service::completion send_buf_resolv(ksock_list& list, int fd, byte_view data,
                                         std::uint16_t port)
{
    return [&list, fd, parked = to_bytes(data), port](std::optional<ipv4_address> address) {
        if (address)
            ksock_sendto(list, fd, parked, ipv4_endpoint{*address, port});
    };
}

pollfd ksock_create_pollfds(const ksock& socket)
{
    const bool wants_to_send = !socket.send_queue.empty() && !socket.send_paused;
    const int events = (socket.callbacks.receive ? POLLIN : 0) | (wants_to_send ? POLLOUT : 0);
    return {socket.fd, static_cast<short>(events), 0};
}

/// A poll for each datagram would cost more than the sending does. A callback that leaves the
/// queue as it was is waiting for room, which only a poll can report.
void send_some(ksock& socket)
{
    for (int sent = 0; sent < max_sends_per_pass; ++sent) {
        if (socket.fd < 0 || socket.send_paused || socket.send_queue.empty() ||
            !socket.callbacks.send)
            return;
        const std::size_t queued = socket.send_queue.size();
        socket.callbacks.send(socket);
        if (socket.send_queue.size() == queued)
            return;
    }
}

void ksock_proccess(ksock& socket, short ready)
{
    const auto dispatch = [&](short events, const std::function<void(ksock&)>& callback) {
        if ((ready & events) && socket.fd >= 0 && callback)
            callback(socket);
    };
    dispatch(POLLIN, socket.callbacks.receive);
    if (ready & POLLOUT)
        send_some(socket);
    dispatch(POLLERR | POLLHUP, socket.callbacks.error);
}

} // namespace

send_buf::send_buf(ksock& socket, byte_view datagram, const socket_address& address)
    : obj_header("send_buf", &socket), data(to_bytes(datagram)), destination(address)
{
}

ksock::ksock(int descriptor, ksock_callbacks handlers, send_mode mode)
    : obj_header("ksock", nullptr), fd(descriptor), callbacks(std::move(handlers)), sending(mode)
{
}

ksock& ksock_register(ksock_list& list, int fd, ksock_callbacks callbacks, send_mode sending)
{
    return klist_insert(list, std::make_unique<ksock>(fd, std::move(callbacks), sending));
}

void ksock_unregister(ksock_list& list, int fd)
{
    // The record stays until the end of a pass, which may be walking the list just now.
    if (ksock* socket = ksock_find(list, fd))
        socket->fd = -1;
}

ksock* ksock_find(const ksock_list& list, int fd)
{
    return klist_search(list, [fd](const ksock& socket) { return fd >= 0 && socket.fd == fd; });
}

bool ksock_sendto(ksock_list& list, int fd, byte_view data, const socket_address& destination)
{
    ksock* socket = ksock_find(list, fd);
    if (!socket) {
        log_info("not found!");
        return false;
    }
    enqueue(*socket, data, destination);
    return true;
}

bool ksock_send(ksock_list& list, int fd, byte_view data)
{
    ksock* socket = ksock_find(list, fd);
    if (!socket) {
        log_info("sock %d not found!", fd);
        return false;
    }
    enqueue(*socket, data, {});
    return true;
}

bool ksock_dns_sendto(ksock_list& list, int fd, byte_view data, const host_port& destination,
                      name_service& resolver)
{
    ksock* socket = ksock_find(list, fd);
    if (!socket) {
        log_info("sock = %d not found!", fd);
        return false;
    }
    auto address = parse_ipv4(destination.host);
    if (!address)
        address = resolver.lookup(destination.host);

    if (address)
        enqueue(*socket, data, ipv4_endpoint{*address, destination.port});
    else
        resolver.go(destination.host, send_buf_resolv(list, fd, data, destination.port));
    return true;
}

void ksock_send_at_once(ksock_list& list)
{
    for (ksock& socket : list) {
        if (socket.sending == send_mode::at_once)
            send_some(socket);
    }
}

bool ksock_run(ksock_list& list, std::optional<duration> timeout)
{
    // A callback may register sockets; they take part from the next pass on.
    std::vector<ksock*> sockets;
    std::vector<pollfd> entries;
    sockets.reserve(list.size());
    entries.reserve(list.size());
    for (ksock& socket : list) {
        sockets.push_back(&socket);
        entries.push_back(ksock_create_pollfds(socket));
    }

    if (retry_interrupted([&] { return wait_for(entries, timeout); }) < 0)
        return false;
    for (std::size_t i = 0; i < sockets.size(); ++i)
        ksock_proccess(*sockets[i], entries[i].revents);

    klist_delete(list, [](const ksock& socket) { return socket.fd < 0; });
    return true;
}

} // namespace pvx::dolcan
