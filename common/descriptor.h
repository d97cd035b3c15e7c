// File descriptors: ownership, complete reads and writes, and the one way to wait for them.
#pragma once

#include "common/bytes.h"
#include "common/clock.h"

#include <cerrno>
#include <optional>
#include <poll.h>
#include <span>
#include <string>
#include <utility>

namespace pvx {

/// Owns a descriptor. Closing it leaves errno alone, so a failure can be reported after clean-up.
class unique_fd {
public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd_(other.release()) {}
    unique_fd& operator=(unique_fd&& other) noexcept;
    ~unique_fd() { reset(); }

    explicit operator bool() const { return fd_ >= 0; }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

/// Repeats a system call for as long as a signal interrupts it.
template <class Call>
auto retry_interrupted(Call call)
{
    auto result = call();
    while (result < 0 && errno == EINTR)
        result = call();
    return result;
}

bool set_nonblocking(int fd);

/// Writes everything to a blocking descriptor. Safe in a signal handler.
bool write_all(int fd, byte_view data);

/// Writes a diagnostic: failures are ignored and errno is kept. Safe in a signal handler.
void write_message(int fd, std::string_view text);

/// Everything up to the end of the file, or its first `most` bytes; nothing after an error.
std::optional<std::string> read_all(int fd, std::size_t most = std::string::npos);

/// Gives wait_for something to do before each wait, such as writing what was kept back. The last
/// one given holds.
void before_each_wait(void (*action)());

/// poll with a fine time-out, or none. Both programs wait nowhere else, which lets a test step
/// them.
int wait_for(std::span<pollfd> descriptors, std::optional<duration> timeout);

/// Waits until the descriptor is ready or has hung up; false with errno ETIMEDOUT at the deadline.
bool wait_ready(int fd, short events, instant deadline);

} // namespace pvx
