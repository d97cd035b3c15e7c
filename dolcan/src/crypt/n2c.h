// The n2c frame: a short header, and the datagram with every byte replaced through a table.
#pragma once

#include "common/bytes.h"

#include <array>
#include <optional>

namespace pvx::dolcan {

/// Two permutations, each the inverse of the other.
struct n2c_crypt {
    std::array<std::uint8_t, 256> EncodeMapTable{};
    std::array<std::uint8_t, 256> DecodeMapTable{};
};

/// A decimal number from 1 to 4294967295. With 0 the tables would change nothing.
std::optional<std::uint32_t> parse_n2c_multiplier(std::string_view digits);

/// Byte j becomes the value at place (j * multiplier) mod (256 - j) among those not yet taken.
n2c_crypt init_security_map(std::uint32_t multiplier);

/// Nothing for an empty datagram.
std::optional<bytes> n2c_encrypt(byte_view datagram, const n2c_crypt& tables);

/// Nothing for a frame with a wrong header, and for one too short to hold a SIP message.
std::optional<bytes> n2c_decrypt(byte_view frame, const n2c_crypt& tables);

} // namespace pvx::dolcan
