#include "runtime/ctlmsg.h"

#include "common/text.h"
#include "runtime/log.h"

#include <cstring>
#include <sys/socket.h>

namespace pvx::ui {
namespace {

constexpr std::size_t max_name = 31;
constexpr std::size_t max_message = 4096;

/// The kernel's view of a message: its bytes, and room for a number of descriptors.
struct envelope {
    envelope(bytes content, std::size_t descriptors)
        : body(std::move(content)), control(descriptors ? CMSG_SPACE(descriptors * sizeof(int)) : 0)
    {
    }
    envelope(const envelope&) = delete;

    bytes body;
    bytes control; // from the heap, and so aligned for a cmsghdr
    iovec part{body.data(), body.size()};
    msghdr header{nullptr, 0, &part, 1, control.data(), control.size(), 0};
};

std::vector<unique_fd> take_descriptors(const msghdr& header)
{
    const cmsghdr* rights = CMSG_FIRSTHDR(&header);
    if (!rights || rights->cmsg_level != SOL_SOCKET || rights->cmsg_type != SCM_RIGHTS)
        return {};
    std::vector<int> numbers((rights->cmsg_len - CMSG_LEN(0)) / sizeof(int));
    std::memcpy(numbers.data(), CMSG_DATA(rights), numbers.size() * sizeof(int));
    return {numbers.begin(), numbers.end()};
}

} // namespace

bool send_ctlmsg(int sock, const ctlmsg& message)
{
    const std::string_view name = std::string_view(message.name).substr(0, max_name);
    envelope out(byte_writer().text(name).u8(0).append(message.data).take(),
                 message.descriptors.size());
    if (cmsghdr* rights = CMSG_FIRSTHDR(&out.header)) {
        std::vector<int> numbers;
        for (const unique_fd& descriptor : message.descriptors)
            numbers.push_back(descriptor.get());
        rights->cmsg_len = CMSG_LEN(numbers.size() * sizeof(int));
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        std::memcpy(CMSG_DATA(rights), numbers.data(), numbers.size() * sizeof(int));
    }
    if (retry_interrupted([&] { return ::sendmsg(sock, &out.header, MSG_NOSIGNAL); }) ==
        std::ssize(out.body))
        return true;
    logsyserr();
    return false;
}

std::optional<ctlmsg> recv_ctlmsg(int sock, std::size_t max_descriptors, std::size_t max_data)
{
    envelope in(bytes(max_message), max_descriptors);
    const ssize_t size =
        retry_interrupted([&] { return ::recvmsg(sock, &in.header, MSG_CMSG_CLOEXEC); });
    if (size < 0)
        logsyserr();
    if (size <= 0)
        return std::nullopt;

    const text_halves parts = split_once(as_text(in.body).substr(0, size), '\0');
    ctlmsg message{std::string(parts.before.substr(0, max_name)), take_descriptors(in.header),
                   to_bytes(as_bytes(parts.after.substr(0, max_data)))};
    if (message.descriptors.size() > max_descriptors) // padding made room for one more
        message.descriptors.resize(max_descriptors);
    return message;
}

} // namespace pvx::ui
