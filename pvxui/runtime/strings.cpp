#include "runtime/strings.h"

#include <algorithm>
#include <netinet/in.h>

namespace pvx::ui {
namespace {

template <class Char>
std::basic_string_view<Char> up_to_zero(std::basic_string_view<Char> text)
{
    return text.substr(0, text.find(Char{}));
}

} // namespace

std::size_t strlen16bit(std::u16string_view text)
{
    return up_to_zero(text).size();
}

std::u16string strdup16bit(std::u16string_view text)
{
    return std::u16string(up_to_zero(text));
}

bool strcpy16bit(std::span<char16_t> destination, std::u16string_view source)
{
    source = up_to_zero(source);
    if (source.size() >= destination.size())
        return false;
    *std::ranges::copy(source, destination.begin()).out = 0;
    return true;
}

int strcmp16bit(std::u16string_view a, std::u16string_view b)
{
    a = up_to_zero(a);
    b = up_to_zero(b);
    const auto [in_a, in_b] = std::ranges::mismatch(a, b);
    return (in_a == a.end() ? 0 : *in_a) - (in_b == b.end() ? 0 : *in_b);
}

std::u16string strto16bit(std::string_view text)
{
    const byte_view narrow = as_bytes(up_to_zero(text));
    return {narrow.begin(), narrow.end()};
}

int qnstrcmp(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return static_cast<int>(std::ssize(a) - std::ssize(b));
    const std::size_t middle = a.size() / 2;
    if (a.empty() || a.front() != b.front() || a.back() != b.back() || a[middle] != b[middle])
        return -1;
    return a.compare(b);
}

std::uint32_t r5_hash(std::string_view text, std::size_t most)
{
    std::uint32_t hash = 0;
    for (const char character : up_to_zero(text.substr(0, most))) {
        const auto value = static_cast<std::int8_t>(character); // also where char is unsigned
        hash = (hash + value * 16 + (value >> 4)) * 11;
    }
    return hash;
}

std::string strndup(std::string_view text, std::size_t most)
{
    return std::string(up_to_zero(text.substr(0, most)));
}

std::uint16_t in_chksum(byte_view data)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        sum += i % 2 == 0 ? data[i] << 8 : data[i];
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return htons(static_cast<std::uint16_t>(~sum));
}

} // namespace pvx::ui
