// Bounds on what the phone logic keeps of outside input: keys, messages and stored values.
#pragma once

#include <string>
#include <string_view>

namespace pvx::ui {

/// Of a number, a name and a buffer of keys.
constexpr std::size_t max_number_length = 127;

/// Of a number from the store, and of other short texts.
constexpr std::size_t max_short_text_length = 63;

/// The text, cut with a log line where it is too long.
std::string bounded(std::string_view text, std::size_t limit);

/// Whether the text holds only digits, '*' and '#'.
bool is_dial_key(std::string_view text);

/// Appends a dial key while there is room; any other key is ignored.
void append_dial_key(std::string& buffer, std::string_view key);

} // namespace pvx::ui
