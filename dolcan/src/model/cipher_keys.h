// The keys of the traffic ciphers. None is built in: they belong to the installation, and both ends
// of a link must have the same.
#pragma once

#include "crypt/avs.h"
#include "crypt/fast.h"
#include "crypt/n2c.h"

namespace pvx::dolcan {

struct cipher_keys {
    fast_key fast{};
    avs_key_table avs{};
    n2c_crypt n2c;
};

/// Reads the keys of the ciphers that are switched on. A missing or bad one is named in the log.
bool load_cipher_keys(cipher_keys& keys);

} // namespace pvx::dolcan
