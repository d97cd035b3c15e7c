// Reading for scripted neighbours, which must never wait.
#pragma once

#include "common/socket.h"

#include <array>

namespace pvx::test {

/// Appends all that has arrived; false when the other side has closed the stream.
inline bool read_waiting(int fd, std::string& received)
{
    std::array<std::uint8_t, 4096> block;
    while (const auto piece = receive_from(fd, block)) {
        if (piece->empty())
            return false;
        received += as_text(*piece);
    }
    return errno == EAGAIN;
}

} // namespace pvx::test
