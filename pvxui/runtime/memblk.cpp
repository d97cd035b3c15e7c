#include "runtime/memblk.h"

#include "runtime/log.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

namespace pvx::ui {
namespace {

constexpr std::size_t max_piece = 65528;
constexpr std::size_t smallest_block = 4096;
constexpr std::size_t block_overhead = 12; // with it, a block takes a power of two from the heap

} // namespace

byte_span memblk_alloc(memblk& pool, std::size_t size)
{
    if (size > max_piece) {
        dlog("requested block size exceeds the maximun limit(%d): %d", max_piece, size);
        std::abort();
    }
    const std::size_t taken = (size + 3) / 4 * 4;

    auto block = std::ranges::find_if(pool.blocks, [&](const memblk::block& candidate) {
        return candidate.room.size() - candidate.used >= taken;
    });
    if (block == pool.blocks.end()) {
        const std::size_t whole = std::max(std::bit_ceil(taken + block_overhead), smallest_block);
        pool.blocks.push_front({bytes(whole - block_overhead)});
        block = pool.blocks.begin();
    }
    return byte_span(block->room).subspan(std::exchange(block->used, block->used + taken), size);
}

void memblk_free(memblk& pool)
{
    pool.blocks.clear();
}

} // namespace pvx::ui
