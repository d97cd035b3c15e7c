// The avs frame: two random bytes in the clear choose a row of the key table and a factor, and both
// are XORed over the frame's length and the datagram.
#pragma once

#include "common/bytes.h"

#include <array>
#include <optional>

namespace pvx::dolcan {

constexpr std::size_t avs_row_size = 16;

using avs_key_table = std::array<std::uint8_t, 256 * avs_row_size>;

/// Whether the frame carries a datagram and is as long as it says.
bool check_packet(byte_view frame, const avs_key_table& secret_data);

/// An empty datagram stays empty.
bytes avs_encrypt(byte_view datagram, const avs_key_table& secret_data);

/// Nothing for a frame that fails check_packet.
std::optional<bytes> avs_decrypt(byte_view frame, const avs_key_table& secret_data);

} // namespace pvx::dolcan
