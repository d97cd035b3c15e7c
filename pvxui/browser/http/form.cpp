#include "browser/http/form.h"

#include "browser/http/failure_log.h"

#include <charconv>

namespace pvx::ui {
namespace {

bool is_unreserved(char c)
{
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
           c == '_' || c == '-';
}

std::string escaped(char c)
{
    return format("%%%02X", static_cast<unsigned char>(c));
}

/// The byte of a "%XX" at the start of the text.
std::optional<char> leading_escape(std::string_view text)
{
    if (text.size() < 3 || text[0] != '%')
        return std::nullopt;
    unsigned char byte = 0;
    const char* const end = text.data() + 3;
    if (std::from_chars(text.data() + 1, end, byte, 16).ptr != end)
        return std::nullopt;
    return static_cast<char>(byte);
}

} // namespace

std::string form_encode(std::string_view text)
{
    std::string encoded;
    for (char c : text) {
        if (is_unreserved(c))
            encoded += c;
        else
            encoded += c == ' ' ? "+" : escaped(c);
    }
    return encoded;
}

bool _encode_contents(std::string_view name, std::string_view value, std::string& text,
                      std::size_t room)
{
    const std::string pair =
        format("%s%s=%s", text.empty() ? "" : "&", form_encode(name), form_encode(value));
    if (text.size() + pair.size() >= room) {
        return failed(EMSGSIZE);
    }
    text += pair;
    return true;
}

std::string url_decode(std::string_view text)
{
    std::string decoded;
    while (!text.empty()) {
        const auto byte = leading_escape(text);
        decoded += byte.value_or(text[0] == '+' ? ' ' : text[0]);
        text.remove_prefix(byte ? 3 : 1);
    }
    return decoded;
}

std::string escape_request_target(std::string_view target)
{
    std::string safe;
    for (char c : target) {
        if (c > ' ' && c <= '~')
            safe += c;
        else
            safe += escaped(c);
    }
    return safe;
}

} // namespace pvx::ui
