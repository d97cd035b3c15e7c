// The RC4 stream cipher: a traffic cipher of its own, and the inside of the VOS frame.
#pragma once

#include "common/bytes.h"

#include <array>

namespace pvx::dolcan {

struct rc4_context {
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::array<std::uint8_t, 256> state{};
};

/// An empty key counts as one NUL byte.
rc4_context rc4_setup(byte_view key);

/// Enciphers and deciphers alike, going on in the key stream from call to call.
void rc4_crypt(rc4_context& context, byte_span data);

/// The data under a fresh key stream, as each datagram has.
bytes rc4_crypt(std::string_view key, byte_view data);

} // namespace pvx::dolcan
