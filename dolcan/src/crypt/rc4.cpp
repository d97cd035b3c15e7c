#include "crypt/rc4.h"

#include <numeric>

namespace pvx::dolcan {

rc4_context rc4_setup(byte_view key)
{
    rc4_context context;
    auto& state = context.state;
    std::iota(state.begin(), state.end(), 0);
    for (std::size_t i = 0, j = 0; i < state.size(); ++i) {
        j = (j + state[i] + (key.empty() ? 0 : key[i % key.size()])) % state.size();
        std::swap(state[i], state[j]);
    }
    return context;
}

void rc4_crypt(rc4_context& context, byte_span data)
{
    auto& [x, y, state] = context;
    for (std::uint8_t& byte : data) {
        y += state[++x];
        std::swap(state[x], state[y]);
        byte ^= state[(state[x] + state[y]) % state.size()];
    }
}

bytes rc4_crypt(std::string_view key, byte_view data)
{
    rc4_context context = rc4_setup(as_bytes(key));
    bytes result = to_bytes(data);
    rc4_crypt(context, result);
    return result;
}

} // namespace pvx::dolcan
