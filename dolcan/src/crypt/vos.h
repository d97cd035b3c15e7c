// The VOS frame: a number in the clear, and the datagram under RC4 with that number's password.
#pragma once

#include "common/bytes.h"

#include <optional>

namespace pvx::dolcan {

constexpr std::size_t max_vos_id_length = 127;

struct vos_frame {
    std::string_view identifier;
    byte_view payload; // still enciphered
};

bytes vos_encrypt(byte_view datagram, std::string_view identifier, std::string_view password);

/// The parts of a frame, whose identifier tells the password; nothing when its lengths lie.
std::optional<vos_frame> vos_parse(byte_view frame);

bytes vos_decrypt(const vos_frame& frame, std::string_view password);

} // namespace pvx::dolcan
