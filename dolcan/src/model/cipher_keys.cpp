/*
 * Fills in the keys of the ciphers that the settings switch on, stopping at the first whose key is
 * missing or malformed. RC4 is only checked, since its key stays in the settings. Keys read before
 * a failure remain in the structure, so it counts only when the result is true.
 */
#include "model/cipher_keys.h"

#include "common/files.h"
#include "common/syscfg.h"
#include "kernel/log.h"
#include "model/settings.h"

#include <algorithm>

namespace pvx::dolcan {
namespace {

bool lacks(std::string_view cipher, std::string_view key)
{
    log_alert("%s needs %s", cipher, key);
    return false;
}

} // namespace

bool load_cipher_keys(cipher_keys& keys)
{
    if (settings.gi_rc4_crypt && settings.gs_rc4_key.empty())
        return lacks("--rc4-crypt", "--rc4-key");

    if (settings.gi_fast_crypt) {
        const auto key = parse_fast_key(syscfg_text("FAST_CRYPT_KEY"));
        if (!key)
            return lacks("--fast-crypt", "FAST_CRYPT_KEY: 32 hexadecimal digits");
        keys.fast = *key;
    }
    if (settings.gi_avs_crypt) {
        // One byte more than the table holds is asked for, so that a longer file cannot pass as
        // its first 4096 bytes.
        const auto table = read_file(syscfg_text("AVS_KEY_FILE"), keys.avs.size() + 1);
        if (!table || table->size() != keys.avs.size())
            return lacks("--avs-crypt", "AVS_KEY_FILE: a file of 4096 bytes");
        std::ranges::copy(as_bytes(*table), keys.avs.begin());
    }
    if (settings.gi_n2c_crypt) {
        const auto multiplier = parse_n2c_multiplier(syscfg_text("N2C_MULTIPLIER"));
        if (!multiplier)
            return lacks("--n2c-crypt", "N2C_MULTIPLIER: a number from 1 to 4294967295");
        keys.n2c = init_security_map(*multiplier);
    }
    return true;
}

} // namespace pvx::dolcan
