// For a log that lies on a slow stream: a ring that the event loop drains whenever the log's
// descriptor takes more, and a reader of lines for the stream's other direction.
#pragma once

#include "runtime/socket_registry.h"

namespace pvx::ui {

class log_ring {
public:
    static constexpr std::size_t capacity = 4096;

    log_ring() = default;
    log_ring(const log_ring&) = delete;

    /// When the ring overflows, its oldest bytes are lost.
    void append(std::string_view text);

private:
    void drain();

    std::string pending_;
    sock_registration registration_;
};

/// One line without its line feed, read byte by byte so that nothing beyond it is taken. Nothing
/// when the stream ends or fails first, or the line has more than `most` bytes. The tag is printed.
std::optional<std::string> tcp_gets(int fd, std::size_t most, int tag, instant deadline);

} // namespace pvx::ui
