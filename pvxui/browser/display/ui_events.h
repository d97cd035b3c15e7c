// What the frames of the display server mean: keys, choices and entered texts as named events.
#pragma once

#include "browser/display/frame.h"

namespace pvx::ui {

constexpr std::string_view speaker_key_event = "OnSKeyPress";

struct decoded_event {
    std::string_view name;
    std::string data;
};

/// Nothing for a frame that means nothing to the phone.
std::optional<decoded_event> ui_client_decode_event(const display_frame& frame);

} // namespace pvx::ui
