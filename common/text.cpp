#include "common/text.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace pvx {
namespace {

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

long long leading_number(std::string_view text, int base)
{
    return std::strtoll(std::string(text).c_str(), nullptr, base);
}

} // namespace

bool iequals(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, {}, upper, upper);
}

bool istarts_with(std::string_view text, std::string_view prefix)
{
    return iequals(text.substr(0, prefix.size()), prefix);
}

std::string to_upper(std::string_view text)
{
    std::string result(text);
    std::ranges::transform(result, result.begin(), upper);
    return result;
}

std::string_view trim(std::string_view text, std::string_view unwanted)
{
    const auto first = text.find_first_not_of(unwanted);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(unwanted) - first + 1);
}

text_halves split_once(std::string_view text, char separator)
{
    const auto at = text.find(separator);
    if (at == std::string_view::npos)
        return {text, {}, false};
    return {text.substr(0, at), text.substr(at + 1), true};
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    for (text_halves halves{{}, text, true}; halves.found;) {
        halves = split_once(halves.after, separator);
        pieces.push_back(halves.before);
    }
    return pieces;
}

std::vector<std::string_view> words(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> pieces;
    auto start = text.find_first_not_of(separators);
    while (start != std::string_view::npos) {
        const auto end = text.find_first_of(separators, start);
        pieces.push_back(text.substr(start, end - start));
        start = text.find_first_not_of(separators, end);
    }
    return pieces;
}

int to_int(std::string_view text)
{
    using limits = std::numeric_limits<int>;
    return static_cast<int>(
        std::clamp<long long>(leading_number(text, 10), limits::min(), limits::max()));
}

std::uint32_t to_unsigned(std::string_view text)
{
    constexpr long long most = std::numeric_limits<std::uint32_t>::max();
    const long long value = leading_number(text, 0);
    return static_cast<std::uint32_t>(value < -most || value > most ? most : value);
}

std::string blank_controls(std::string_view text)
{
    std::string result(text);
    std::ranges::replace_if(
        result, [](unsigned char c) { return c < 0x20 || c == 0x7F; }, ' ');
    return result;
}

} // namespace pvx
