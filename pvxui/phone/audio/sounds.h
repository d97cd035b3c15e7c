// What both backends know of sounds: the codes of the keys and the files under /usr/au.
#pragma once

#include <optional>
#include <string>

namespace pvx::ui {

/// Far more than any ring; it only keeps a wrong file from filling the memory.
constexpr std::size_t max_sound_size = 1 << 20;

/// 1 to 9 for those digits, 10 for '*', 11 for '0' and 12 for '#'.
std::optional<int> dtmf_code(char key);

/// The file that speaks a digit or the dot.
std::optional<std::string> digit_file(char character);

} // namespace pvx::ui
