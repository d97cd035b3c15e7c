// The fast traffic cipher: XTEA cut down to 8 cycles, each block on its own. Like the other traffic
// ciphers it disguises SIP from filters on the way and keeps nothing secret.
#pragma once

#include "common/bytes.h"

#include <array>
#include <optional>

namespace pvx::dolcan {

constexpr std::size_t fast_block_size = 8;

using fast_key = std::array<std::uint32_t, 4>;
using fast_block = std::array<std::uint32_t, 2>;

/// Exactly 32 hexadecimal digits, eight for each word.
std::optional<fast_key> parse_fast_key(std::string_view digits);

/// Replaces the key by exactly four words; any other count leaves it as it is.
bool set_crypto_key(fast_key& key, std::span<const std::uint32_t> source);

fast_block encipher_new(fast_block block, const fast_key& key, unsigned cycles);
fast_block decipher_new(fast_block block, const fast_key& key, unsigned cycles);

/// Fills the datagram up to whole blocks, with blanks before it and a NUL behind it.
bytes fast_encrypt(byte_view datagram, const fast_key& key);

/// Nothing for a frame that is not made of whole blocks.
std::optional<bytes> fast_decrypt(byte_view frame, const fast_key& key);

} // namespace pvx::dolcan
