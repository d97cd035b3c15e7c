#include "common/descriptor.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <unistd.h>

namespace pvx {
namespace {

void (*before_waiting)() = nullptr;

} // namespace

unique_fd& unique_fd::operator=(unique_fd&& other) noexcept
{
    reset(other.release());
    return *this;
}

void unique_fd::reset(int fd)
{
    if (fd_ >= 0) {
        const int error = errno;
        ::close(fd_);
        errno = error;
    }
    fd_ = fd;
}

bool set_nonblocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool write_all(int fd, byte_view data)
{
    while (!data.empty()) {
        const auto written =
            retry_interrupted([&] { return ::write(fd, data.data(), data.size()); });
        if (written <= 0)
            return false;
        data = data.subspan(written);
    }
    return true;
}

void write_message(int fd, std::string_view text)
{
    const int error = errno;
    write_all(fd, as_bytes(text));
    errno = error;
}

std::optional<std::string> read_all(int fd, std::size_t most)
{
    std::string content;
    std::array<char, 4096> block;
    for (;;) {
        const std::size_t wanted = std::min(block.size(), most - content.size());
        const auto count = retry_interrupted([&] { return ::read(fd, block.data(), wanted); });
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            return content;
        content.append(block.data(), count);
    }
}

void before_each_wait(void (*action)())
{
    before_waiting = action;
}

int wait_for(std::span<pollfd> descriptors, std::optional<duration> timeout)
{
    if (before_waiting)
        before_waiting();
    const timespec limit = to_timespec(std::max(timeout.value_or(0us), 0us));
    return ::ppoll(descriptors.data(), descriptors.size(), timeout ? &limit : nullptr, nullptr);
}

bool wait_ready(int fd, short events, instant deadline)
{
    pollfd entry{fd, events, 0};
    do {
        const int ready = wait_for({&entry, 1}, deadline - monotonic_now());
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    } while (monotonic_now() < deadline);
    errno = ETIMEDOUT;
    return false;
}

} // namespace pvx
