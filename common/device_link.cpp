#include "common/device_link.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pvx {
namespace {

constexpr auto answer_timeout = 2s;
constexpr std::size_t max_message = 8192;

// Like a sound driver, the link takes only a few writes ahead of the stand-in.
constexpr int write_ahead_bytes = 16384;

/// A one-byte message with room for a descriptor.
struct descriptor_message {
    descriptor_message() = default;
    descriptor_message(const descriptor_message&) = delete;

    std::uint8_t byte = 0;
    iovec part{&byte, 1};
    alignas(cmsghdr) std::array<std::uint8_t, CMSG_SPACE(sizeof(int))> control{};
    msghdr header{nullptr, 0, &part, 1, control.data(), control.size(), 0};
};

bool send_descriptor(int stream, int fd)
{
    descriptor_message message;
    cmsghdr* rights = CMSG_FIRSTHDR(&message.header);
    rights->cmsg_len = CMSG_LEN(sizeof fd);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    std::memcpy(CMSG_DATA(rights), &fd, sizeof fd);
    return ::sendmsg(stream, &message.header, MSG_NOSIGNAL) == 1;
}

unique_fd receive_descriptor(int stream)
{
    descriptor_message message;
    if (::recvmsg(stream, &message.header, MSG_CMSG_CLOEXEC) < 0)
        return {};
    const cmsghdr* rights = CMSG_FIRSTHDR(&message.header);
    if (!rights || rights->cmsg_type != SCM_RIGHTS) {
        errno = ECONNRESET;
        return {};
    }
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(rights), sizeof fd);
    return unique_fd(fd);
}

device_message decode(byte_view packet)
{
    byte_reader in(packet);
    device_message message;
    message.what = static_cast<device_message::kind>(in.u8());
    if (message.what != device_message::kind::write) {
        message.serial = in.le32();
        message.number = in.le32();
        message.value = static_cast<std::int32_t>(in.le32());
    }
    message.data = to_bytes(in.rest());
    return message;
}

} // namespace

device_link device_link_connect(std::string_view path)
{
    const auto address = socket_address::for_path(path);
    unique_fd stream = open_socket(AF_UNIX, SOCK_SEQPACKET);
    if (!address || !stream || !connect_socket(stream.get(), *address))
        return {};
    set_socket_option(stream.get(), SOL_SOCKET, SO_SNDBUF, write_ahead_bytes);

    std::array<int, 2> pair{};
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair.data()) != 0)
        return {};
    unique_fd near_end(pair[0]);
    const unique_fd far_end(pair[1]);
    if (!send_descriptor(stream.get(), far_end.get()))
        return {};
    return {std::move(stream), std::move(near_end)};
}

ssize_t device_link_write(int stream, byte_view data)
{
    auto kind = device_message::kind::write;
    data = data.first(std::min(data.size(), max_message - sizeof kind));
    std::array<iovec, 2> parts{
        {{&kind, sizeof kind}, {const_cast<std::uint8_t*>(data.data()), data.size()}}};
    const msghdr header{nullptr, 0, parts.data(), parts.size(), nullptr, 0, 0};
    return ::sendmsg(stream, &header, MSG_NOSIGNAL) < 0 ? -1 : std::ssize(data);
}

bool device_link_ask(int stream, int answers, const device_message& request, byte_span result)
{
    const instant deadline = monotonic_now() + answer_timeout;
    byte_writer out;
    out.u8(static_cast<std::uint8_t>(request.what)).le32(request.serial).le32(request.number);
    out.le32(request.value).append(request.data);
    if (!send_all(stream, out.view(), deadline))
        return false;

    bytes buffer(2 * sizeof(std::uint32_t) + result.size());
    while (wait_ready(answers, POLLIN, deadline)) {
        const auto answer = receive_from(answers, buffer);
        if (!answer || answer->empty()) {
            errno = ENODEV;
            return false;
        }
        byte_reader in(*answer);
        if (in.le32() != request.serial)
            continue; // the late answer to a request that was given up
        errno = static_cast<int>(in.le32());
        std::ranges::copy(in.rest(), result.begin());
        return errno == 0;
    }
    return false;
}

unique_fd device_link_listen(const socket_address& address)
{
    unique_fd listener = open_socket(AF_UNIX, SOCK_SEQPACKET);
    if (!listener || !bind_socket(listener.get(), address) ||
        ::listen(listener.get(), SOMAXCONN) != 0)
        return {};
    return listener;
}

std::optional<device_message> device_link_receive(device_link& link)
{
    if (!link.answers)
        link.answers = receive_descriptor(link.stream.get());

    std::array<std::uint8_t, max_message> buffer;
    const auto packet = link.answers ? receive_from(link.stream.get(), buffer) : std::nullopt;
    if (packet && !packet->empty())
        return decode(*packet);
    if (packet || errno != EAGAIN)
        link = {};
    return std::nullopt;
}

void device_link_answer(const device_link& link, const device_message& request, int error,
                        byte_view data)
{
    send_to(link.answers.get(), byte_writer().le32(request.serial).le32(error).append(data).view());
}

} // namespace pvx
