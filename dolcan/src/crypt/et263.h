// The et263 scrambler: it has no key and only changes the order of a datagram's first bytes.
#pragma once

#include "common/bytes.h"

namespace pvx::dolcan {

/// Any other number works as convert_16.
enum class et263_type {
    convert_16 = 1,     // reverses the order of the 16-bit units
    convert_8,          // reverses the order of the bytes
    parity_exchange_16, // neighbouring 16-bit units change places
    parity_exchange_8,  // neighbouring bytes change places
};

/// Scrambles, or unscrambles, the whole pairs of units among the first `depth` bytes.
void et263_crypt(byte_span data, et263_type type, int depth);

} // namespace pvx::dolcan
