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

char upper_hex_digit(char c)
{
    return c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c;
}

void append_number(std::string& out, const format_arg& arg, const conversion& how)
{
    if (how.letter == 'c') {
        const char c = static_cast<char>(arg.number);
        return append_padded(out, std::string_view(&c, 1), how);
    }

    const bool hex = how.letter == 'x' || how.letter == 'X' || how.letter == 'p';
    const bool negative = arg.number < 0 && !hex && how.letter != 'u';
    auto magnitude = static_cast<std::uint64_t>(arg.number);
    if (negative)
        magnitude = 0 - magnitude;
    else if (arg.size < sizeof magnitude)
        magnitude &= (std::uint64_t{1} << 8 * arg.size) - 1;

    // Sign, zeros and digits are laid out side by side here, then padded as one text.
    constexpr std::size_t longest_sign = 2;
    constexpr std::size_t most_digits = 20;
    std::array<char, longest_sign + max_width + most_digits> buffer;
    char* const digits = buffer.data() + longest_sign + max_width;
    char* const digits_end =
        std::to_chars(digits, buffer.data() + buffer.size(), magnitude, hex ? 16 : 10).ptr;
    if (how.letter == 'X')
        std::transform(digits, digits_end, digits, upper_hex_digit);

    const std::string_view sign = negative ? "-" : how.letter == 'p' ? "0x" : "";
    const auto digit_count = static_cast<std::size_t>(digits_end - digits);
    const bool fill_width = how.zero_padded && !how.left_aligned;
    const std::size_t wanted =
        how.precision ? *how.precision + sign.size() : (fill_width ? how.width : 0);
    const std::size_t zeros =
        std::min(wanted - std::min(wanted, sign.size() + digit_count), max_width);
    char* const first = digits - zeros - sign.size();
    std::copy(sign.begin(), sign.end(), first);
    std::fill(first + sign.size(), digits, '0');
    append_padded(out, std::string_view(first, digits_end), how);
}

} // namespace

void vformat_to(std::string& out, std::string_view pattern, std::span<const format_arg> args)
{
    const int error = errno;
    for (;;) {
        const std::size_t at = pattern.find('%');
        out += pattern.substr(0, at);
        if (at == std::string_view::npos)
            return;

        pattern.remove_prefix(at + 1);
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
                append_number(out, arg, how);
            args = args.subspan(1);
        }
    }
}

std::string vformat(std::string_view pattern, std::span<const format_arg> args)
{
    std::string out;
    vformat_to(out, pattern, args);
    return out;
}

} // namespace pvx
