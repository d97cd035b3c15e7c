// A pool that hands out pieces of large blocks and frees them all at once.
#pragma once

#include "common/bytes.h"

#include <forward_list>

namespace pvx::ui {

struct memblk {
    struct block {
        bytes room;
        std::size_t used = 0;
    };

    std::forward_list<block> blocks; // the newest first
};

/// A cleared piece on a 4-byte boundary that lasts until the pool is freed. Asking for more than
/// 65528 bytes aborts the process.
byte_span memblk_alloc(memblk& pool, std::size_t size);

void memblk_free(memblk& pool);

} // namespace pvx::ui
