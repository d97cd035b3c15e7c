// Unpredictable numbers for tags, branches, ids and nonces, from the kernel. There is no seed.
#pragma once

#include "common/bytes.h"

namespace pvx {

void random_fill(byte_span out);
std::uint32_t random_u32();

} // namespace pvx
