// Small text functions. They know ASCII only and never look at the locale, as protocols require.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pvx {

constexpr std::string_view white_space = " \t\r\n\v\f";

constexpr bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

/// The text of a C library's string; a null pointer is the empty text.
constexpr std::string_view text_of(const char* text)
{
    return text ? text : "";
}

constexpr bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

bool iequals(std::string_view a, std::string_view b);
bool istarts_with(std::string_view text, std::string_view prefix);
std::string to_upper(std::string_view text);
std::string_view trim(std::string_view text, std::string_view unwanted = white_space);

struct text_halves {
    std::string_view before; // the whole text when the separator is missing
    std::string_view after;
    bool found = false;
};

/// Cuts at the first separator, which belongs to neither half.
text_halves split_once(std::string_view text, char separator);

/// Every piece between separators, empty ones too.
std::vector<std::string_view> split(std::string_view text, char separator);

/// The pieces between runs of separators.
std::vector<std::string_view> words(std::string_view text,
                                    std::string_view separators = white_space);

/// The leading decimal number as atoi reads it (0 for none), but saturating where that overflows.
int to_int(std::string_view text);

/// The leading number as strtoul reads it in base 0 on a 32-bit machine: "0x" starts a hexadecimal
/// and "0" an octal number.
std::uint32_t to_unsigned(std::string_view text);

/// The text with a blank for each control character, so that it stays within one protocol line.
std::string blank_controls(std::string_view text);

} // namespace pvx
