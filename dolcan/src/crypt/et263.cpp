#include "crypt/et263.h"

#include <algorithm>

namespace pvx::dolcan {

void et263_crypt(byte_span data, et263_type type, int depth)
{
    using enum et263_type;
    const std::size_t unit = type == convert_8 || type == parity_exchange_8 ? 1 : 2;
    const bool neighbours = type == parity_exchange_16 || type == parity_exchange_8;
    const std::size_t pairs = std::min<std::size_t>(data.size(), std::max(depth, 0)) / (2 * unit);

    for (std::size_t pair = 0; pair < pairs; ++pair) {
        const auto one = data.subspan(unit * (neighbours ? 2 * pair : pair), unit);
        const auto other = data.subspan(unit * (neighbours ? 2 * pair + 1 : 2 * pairs - 1 - pair));
        std::ranges::swap_ranges(one, other);
    }
}

} // namespace pvx::dolcan
