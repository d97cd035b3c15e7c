#include "browser/display/frame.h"

#include "common/format.h"

#include <algorithm>

namespace pvx::ui {
namespace {

constexpr std::size_t length_digits = 4;
constexpr std::size_t header_size = 1 + length_digits;

} // namespace

std::optional<std::string> ui_client_pack(const display_frame& frame)
{
    if (frame.payload.size() > max_outgoing_payload)
        return std::nullopt;
    return format("%c%04d", frame.type, frame.payload.size()) + frame.payload;
}

std::optional<display_frame> frame_reader::next()
{
    while (pending_.size() >= header_size) {
        const std::size_t length = std::max(to_int(pending_.substr(1, length_digits)), 0);
        if (pending_.size() < header_size + length)
            break;
        display_frame frame{pending_[0], pending_.substr(header_size, length)};
        pending_.erase(0, header_size + length);
        if (length <= max_incoming_payload)
            return frame;
    }
    return std::nullopt;
}

} // namespace pvx::ui
