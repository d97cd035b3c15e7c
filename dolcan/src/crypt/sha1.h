// SHA-1 (RFC 3174) and its keyed form (RFC 2104), for STUN's MESSAGE-INTEGRITY.
#pragma once

#include "common/bytes.h"

#include <array>

namespace pvx::dolcan {

using sha1_digest = std::array<std::uint8_t, 20>;

sha1_digest sha1(byte_view data);
sha1_digest hmac_sha1(byte_view key, byte_view data);

} // namespace pvx::dolcan
