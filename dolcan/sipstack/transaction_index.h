// Finds the transaction of a received message without the library's walk over all of them. Server
// transactions linger for half a minute after their answer, by the hundred in a busy one, and the
// library would compare each of them with every message that arrives.
#pragma once

#include "sipstack/handles.h"

#include <array>
#include <optional>
#include <string>
#include <unordered_map>

namespace pvx::dolcan {

/// Transactions by the branch of their top Via, where that branch is one of RFC 3261.
struct transaction_index {
    std::unordered_multimap<std::string, osip_transaction_t*> by_branch;
    std::array<std::size_t, 4> unbranched{}; // for each kind, those that the index cannot find
};

void transaction_index_add(transaction_index& index, osip_transaction_t& transaction);

void transaction_index_remove(transaction_index& index, osip_transaction_t& transaction);

/// The transaction of a received message: found, none for certain, or nothing when only the
/// library's own walk can tell.
std::optional<osip_transaction_t*> transaction_index_find(const transaction_index& index,
                                                          osip_event_t& event);

} // namespace pvx::dolcan
