#include "runtime/log_stream.h"

#include "common/console.h"
#include "runtime/log.h"

namespace pvx::ui {

void log_ring::append(std::string_view text)
{
    pending_ += text;
    if (pending_.size() > capacity) {
        print_error("log buffer overflow!\n");
        pending_.erase(0, pending_.size() - capacity);
    }
    if (!registration_)
        registration_ = register_sock(log_descriptor(), POLLOUT, [this](sock_flags) { drain(); });
}

void log_ring::drain()
{
    const ssize_t written = ::write(log_descriptor(), pending_.data(), pending_.size());
    if (written > 0)
        pending_.erase(0, written);
    else if (errno != EAGAIN && errno != EINTR)
        pending_.clear();
    if (pending_.empty())
        unregister_sock(registration_);
}

std::optional<std::string> tcp_gets(int fd, std::size_t most, int tag, instant deadline)
{
    print("tcp_gets(): %d\n", tag);
    std::string line;
    char byte = 0;
    while (line.size() <= most && wait_ready(fd, POLLIN, deadline) && ::read(fd, &byte, 1) == 1) {
        if (byte == '\n') {
            print("tcp_gets(): %s\n", line);
            return line;
        }
        line += byte;
    }
    return std::nullopt;
}

} // namespace pvx::ui
