// The MD5 message digest of RFC 1321, for SIP digest authorisation and the relay's log-in.
#pragma once

#include "common/bytes.h"

#include <array>

namespace pvx::dolcan {

using md5_digest = std::array<std::uint8_t, 16>;

struct MD5_CTX {
    std::array<std::uint32_t, 4> state{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    std::uint64_t byte_count = 0;
    std::array<std::uint8_t, 64> block{};
};

void MD5Update(MD5_CTX& context, byte_view data);

/// Leaves the context as new, with nothing of the data in it.
md5_digest MD5Final(MD5_CTX& context);

md5_digest MD5(byte_view data);

} // namespace pvx::dolcan
