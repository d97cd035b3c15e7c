// Digits as the telephone events of RFC 2833.
#pragma once

#include "common/bytes.h"

#include <optional>

namespace pvx::dolcan {

struct rfc2833_event {
    std::uint8_t event = 0;
    std::uint8_t volume = 7; // dB below the reference
    std::size_t count = 0;   // packets made so far
};

/// Nothing for a character other than a digit, '*' or '#'.
std::optional<rfc2833_event> rfc2833_create_event(char key);

/// The event's next packet: two while it lasts, then its end three times, then nothing.
std::optional<bytes> rfc2833_fill_buffer(rfc2833_event& event);

} // namespace pvx::dolcan
