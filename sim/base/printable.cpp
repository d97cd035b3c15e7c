#include "sim/base/printable.h"

#include "common/bytes.h"
#include "common/text.h"

#include <array>
#include <bit>

namespace pvx::sim {
namespace {

/// The length of the printable character at the start; 0 when there is none.
std::size_t character_length(byte_view text)
{
    const std::size_t length = std::countl_one(text[0]);
    if (length == 0)
        return 1;
    if (length == 1 || length > 4 || length > text.size())
        return 0;

    char32_t code = text[0] & 0x7F >> length;
    for (const std::uint8_t byte : text.subspan(1, length - 1)) {
        if (std::countl_one(byte) != 1)
            return 0;
        code = code << 6 | (byte & 0x3F);
    }
    constexpr std::array<char32_t, 5> lowest{0, 0, 0xA0, 0x800, 0x10000};
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    const bool no_character = code == 0xFEFF || code == 0xFFFE || code == 0xFFFF || code > 0x10FFFF;
    return code < lowest.at(length) || surrogate || no_character ? 0 : length;
}

} // namespace

std::string printable(std::string_view text)
{
    std::string result;
    while (!text.empty()) {
        const std::size_t length = character_length(as_bytes(text));
        result += length ? text.substr(0, length) : "?";
        text.remove_prefix(length ? length : 1);
    }
    return blank_controls(result);
}

} // namespace pvx::sim
