#include "common/format.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

namespace pvx {
namespace {

// A translation cannot ask for more padding than this.
constexpr std::size_t max_width = 1024;

struct conversion {
    bool left_aligned = false;
    bool zero_padded = false;
    std::size_t width = 0;
    std::optional<std::size_t> precision;
    char letter = '\0';
};

bool take(std::string_view& rest, char wanted)
{
    if (!rest.starts_with(wanted))
        return false;
    rest.remove_prefix(1);
    return true;
}

std::size_t take_count(std::string_view& rest)
{
    std::size_t count = 0;
    for (; !rest.empty() && is_digit(rest.front()); rest.remove_prefix(1))
        count = std::min(count * 10 + (rest.front() - '0'), max_width);
    return count;
}

conversion take_conversion(std::string_view& rest)
{
    conversion how;
    how.left_aligned = take(rest, '-');
    how.zero_padded = take(rest, '0');
    how.width = take_count(rest);
    if (take(rest, '.'))
        how.precision = take_count(rest);
    while (take(rest, 'l') || take(rest, 'h') || take(rest, 'z')) {
    }
    if (!rest.empty()) {
        how.letter = rest.front();
        rest.remove_prefix(1);
    }
    return how;
}

void append_padded(std::string& out, std::string_view text, const conversion& how)
{
    const std::size_t padding = how.width - std::min(how.width, text.size());
    if (!how.left_aligned)
        out.append(padding, ' ');
    out += text;
    if (how.left_aligned)
        out.append(padding, ' ');
}

std::string number_text(const format_arg& arg, const conversion& how)
{
    if (how.letter == 'c')
        return {static_cast<char>(arg.number)};

    const bool hex = how.letter == 'x' || how.letter == 'X' || how.letter == 'p';
    const bool negative = arg.number < 0 && !hex && how.letter != 'u';
    auto magnitude = static_cast<std::uint64_t>(arg.number);
    if (negative)
        magnitude = 0 - magnitude;
    else if (arg.size < sizeof magnitude)
        magnitude &= (std::uint64_t{1} << 8 * arg.size) - 1;

    std::array<char, 20> buffer;
    const std::string_view digits(
        buffer.begin(), std::to_chars(buffer.begin(), buffer.end(), magnitude, hex ? 16 : 10).ptr);

    std::string text = negative ? "-" : how.letter == 'p' ? "0x" : "";
    const bool fill_width = how.zero_padded && !how.left_aligned;
    const std::size_t wanted =
        how.precision ? *how.precision + text.size() : (fill_width ? how.width : 0);
    text.append(wanted - std::min(wanted, text.size() + digits.size()), '0');
    text += digits;
    return how.letter == 'X' ? to_upper(text) : text;
}

} // namespace

std::string vformat(std::string_view pattern, std::span<const format_arg> args)
{
    const int error = errno;
    std::string out;
    for (;;) {
        const text_halves halves = split_once(pattern, '%');
        out += halves.before;
        if (!halves.found)
            return out;

        pattern = halves.after;
        const conversion how = take_conversion(pattern);
        if (how.letter == '%') {
            out += '%';
        } else if (how.letter == 'm') {
            out += std::strerror(error);
        } else if (!args.empty()) {
            const format_arg& arg = args.front();
            if (arg.is_text)
                append_padded(out, arg.text.substr(0, how.precision.value_or(std::string::npos)),
                              how);
            else
                append_padded(out, number_text(arg, how), how);
            args = args.subspan(1);
        }
    }
}

} // namespace pvx
