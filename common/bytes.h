// Raw bytes, and the bounds-checked reader and writer through which every wire and file format
// passes field by field.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pvx {

using bytes = std::vector<std::uint8_t>;
using byte_view = std::span<const std::uint8_t>;
using byte_span = std::span<std::uint8_t>;

inline byte_view as_bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string_view as_text(byte_view data)
{
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

inline bytes to_bytes(byte_view data)
{
    return {data.begin(), data.end()};
}

/// Two lower-case digits for each byte.
std::string to_hex(byte_view data);

/// Reading past the end yields zeros and empty views and spoils the reader for good, so a decoder
/// reads all its fields and asks ok() once.
class byte_reader {
public:
    explicit byte_reader(byte_view data) : rest_(data) {}

    bool ok() const { return ok_; }
    byte_view rest() const { return rest_; }

    byte_view take(std::size_t count);
    void skip(std::size_t count) { take(count); }

    /// A text in a field of fixed width, up to its first NUL.
    std::string_view padded_text(std::size_t width);

    std::uint8_t u8() { return big_endian<std::uint8_t>(); }
    std::uint16_t be16() { return big_endian<std::uint16_t>(); }
    std::uint32_t be32() { return big_endian<std::uint32_t>(); }
    std::uint16_t le16() { return little_endian<std::uint16_t>(); }
    std::uint32_t le32() { return little_endian<std::uint32_t>(); }

private:
    template <std::unsigned_integral T>
    T big_endian()
    {
        std::uint32_t value = 0;
        for (std::uint8_t byte : take(sizeof(T)))
            value = value << 8 | byte;
        return static_cast<T>(value);
    }

    template <std::unsigned_integral T>
    T little_endian()
    {
        std::uint32_t value = 0;
        for (int shift = 0; std::uint32_t byte : take(sizeof(T))) {
            value |= byte << shift;
            shift += 8;
        }
        return static_cast<T>(value);
    }

    byte_view rest_;
    bool ok_ = true;
};

class byte_writer {
public:
    byte_writer& u8(std::uint8_t value);
    byte_writer& be16(std::uint16_t value);
    byte_writer& be32(std::uint32_t value);
    byte_writer& le16(std::uint16_t value);
    byte_writer& le32(std::uint32_t value);
    byte_writer& append(byte_view data);
    byte_writer& text(std::string_view text) { return append(as_bytes(text)); }
    byte_writer& fill(std::size_t count, std::uint8_t value = 0);

    /// A text in a field of fixed width, cut so that at least one NUL follows it.
    byte_writer& padded_text(std::string_view text, std::size_t width);

    std::size_t size() const { return data_.size(); }
    byte_view view() const { return data_; }
    bytes take() { return std::move(data_); }

private:
    bytes data_;
};

} // namespace pvx
