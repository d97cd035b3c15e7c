/*
 * Holds the parts of the byte reader and writer that are not inline: the reader's other methods
 * draw their bytes through take(), and the writer's wider integers are built from narrower ones,
 * down to u8().
 */
#include "common/bytes.h"

namespace pvx {

std::string to_hex(byte_view data)
{
    constexpr std::string_view digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * data.size());
    for (std::uint8_t byte : data) {
        // The high half comes first: 0xA5 becomes "a5".
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

byte_view byte_reader::take(std::size_t count)
{
    // The rest is dropped as well, so a shorter read after a failed one cannot succeed on
    // misplaced bytes.
    if (count > rest_.size()) {
        ok_ = false;
        rest_ = {};
        return {};
    }
    const byte_view taken = rest_.first(count);
    rest_ = rest_.subspan(count);
    return taken;
}

std::string_view byte_reader::padded_text(std::size_t width)
{
    const std::string_view field = as_text(take(width));
    // Without a NUL, find gives npos and the whole field is kept.
    return field.substr(0, field.find('\0'));
}

byte_writer& byte_writer::u8(std::uint8_t value)
{
    data_.push_back(value);
    return *this;
}

byte_writer& byte_writer::be16(std::uint16_t value)
{
    return u8(static_cast<std::uint8_t>(value >> 8)).u8(static_cast<std::uint8_t>(value));
}

byte_writer& byte_writer::be32(std::uint32_t value)
{
    return be16(static_cast<std::uint16_t>(value >> 16)).be16(static_cast<std::uint16_t>(value));
}

// Low byte first: 0x1234 is written as 34 12, where be16 writes 12 34.
byte_writer& byte_writer::le16(std::uint16_t value)
{
    return u8(static_cast<std::uint8_t>(value)).u8(static_cast<std::uint8_t>(value >> 8));
}

byte_writer& byte_writer::le32(std::uint32_t value)
{
    return le16(static_cast<std::uint16_t>(value)).le16(static_cast<std::uint16_t>(value >> 16));
}

byte_writer& byte_writer::append(byte_view data)
{
    data_.insert(data_.end(), data.begin(), data.end());
    return *this;
}

byte_writer& byte_writer::fill(std::size_t count, std::uint8_t value)
{
    data_.resize(data_.size() + count, value);
    return *this;
}

// The width must be at least 1, or width - 1 wraps around. In a width of 4, "abcdef" becomes "abc"
// and one NUL, and "a" is followed by three.
byte_writer& byte_writer::padded_text(std::string_view text, std::size_t width)
{
    const std::string_view kept = text.substr(0, width - 1);
    return append(as_bytes(kept)).fill(width - kept.size());
}

} // namespace pvx
