// The frames of the display server's byte stream: a type letter, four decimal digits of length, and
// the payload. docs/display-protocol.md lists the types.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pvx::ui {

constexpr std::size_t max_outgoing_payload = 8186;
constexpr std::size_t max_incoming_payload = 255;

struct display_frame {
    char type = 0;
    std::string payload;
};

/// Nothing when the payload is too long.
std::optional<std::string> ui_client_pack(const display_frame& frame);

/// Puts frames together from a stream that arrives in any pieces.
class frame_reader {
public:
    void feed(std::string_view received) { pending_ += received; }

    /// The next whole frame. One that is too long is passed over.
    std::optional<display_frame> next();

private:
    std::string pending_;
};

} // namespace pvx::ui
