#include "sipstack/transaction_index.h"

#include "sipstack/message.h"

#include <algorithm>

namespace pvx::dolcan {
namespace {

/// Branches of RFC 3261 are unique, so they can name a transaction; older ones cannot. The key has
/// no case, so that among the few that share it the library's own comparison decides.
std::optional<std::string> branch_key(const osip_via_t* via)
{
    const auto branch = via ? find_param(via->via_params, "branch") : std::nullopt;
    if (!branch || !branch->starts_with("z9hG4bK"))
        return std::nullopt;
    return to_upper(*branch);
}

/// The machine that a received message belongs to, chosen by its CSeq method as the library does.
osip_fsm_type_t kind_of_received(const osip_message_t& message)
{
    const std::string_view method = message.cseq->method;
    if (MSG_IS_REQUEST(&message))
        return method == "INVITE" || method == "ACK" ? IST : NIST;
    return method == "INVITE" ? ICT : NICT;
}

} // namespace

void transaction_index_add(transaction_index& index, osip_transaction_t& transaction)
{
    if (auto key = branch_key(transaction.topvia))
        index.by_branch.emplace(std::move(*key), &transaction);
    else
        ++index.unbranched.at(transaction.ctx_type);
}

void transaction_index_remove(transaction_index& index, osip_transaction_t& transaction)
{
    const auto is_this = [&](const auto& entry) { return entry.second == &transaction; };
    if (const auto key = branch_key(transaction.topvia)) {
        const auto [first, last] = index.by_branch.equal_range(*key);
        if (const auto found = std::find_if(first, last, is_this); found != last) {
            index.by_branch.erase(found);
            return;
        }
    }
    // Nothing should rewrite a transaction's top Via, but a pointer left behind would be fatal.
    if (std::erase_if(index.by_branch, is_this) == 0)
        --index.unbranched.at(transaction.ctx_type);
}

std::optional<osip_transaction_t*> transaction_index_find(const transaction_index& index,
                                                          osip_event_t& event)
{
    const osip_message_t* message = event.sip;
    if (!message || !message->cseq || !message->cseq->method)
        return std::nullopt;
    const auto key = branch_key(osip_items<osip_via_t>(message->vias).first());
    if (!key)
        return std::nullopt;

    const osip_fsm_type_t kind = kind_of_received(*message);
    osip_list_t candidates;
    osip_list_init(&candidates);
    const auto [first, last] = index.by_branch.equal_range(*key);
    for (auto it = first; it != last; ++it) {
        if (it->second->ctx_type == kind)
            osip_list_add(&candidates, it->second, -1);
    }
    osip_transaction_t* found =
        osip_list_size(&candidates) > 0 ? osip_transaction_find(&candidates, &event) : nullptr;
    while (osip_list_size(&candidates) > 0)
        osip_list_remove(&candidates, 0);

    if (found || index.unbranched.at(kind) == 0)
        return found;
    return std::nullopt;
}

} // namespace pvx::dolcan
