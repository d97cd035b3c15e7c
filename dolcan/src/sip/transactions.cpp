#include "sip/transactions.h"

#include "kernel/log.h"
#include "model/app.h"
#include "model/lookup.h"
#include "sipstack/message.h"

#include <algorithm>

namespace pvx::dolcan {
namespace {

// By then the peer has stopped repeating its request, or its answer to a cancelled INVITE.
constexpr auto unanswered_lifetime = 32s;

constexpr std::size_t bytes_per_weight = 1024;

timer_result release_overdue(phone& ph);

bool belongs_to(const std::vector<call*>& calls, const osip_transaction_t* transaction)
{
    return std::ranges::any_of(calls, [&](const call* c) {
        return c->inv_trans == transaction || c->reinv_trans == transaction;
    });
}

/// In every other state a timer of the stack is running.
bool waits_without_end(const osip_transaction_t& transaction)
{
    constexpr state_t states[] = {ICT_PROCEEDING,  IST_PRE_PROCEEDING, IST_PROCEEDING,
                                  NIST_PRE_TRYING, NIST_TRYING,        NIST_PROCEEDING};
    return std::ranges::find(states, transaction.state) != std::end(states);
}

/// One timer stands for the earliest deadline. It may fire in vain, but never late.
void arm_watch(phone& ph)
{
    ktimer& timers = timers_of(ph);
    if (ph.watch_list.empty()) {
        ktimer_reset(timers, release_overdue, ph);
        return;
    }
    const duration wait = ph.watch_list.front().deadline - monotonic_now();
    ktimer_restart(timers, std::max(std::chrono::ceil<milliseconds>(wait), 0ms), release_overdue,
                   ph);
}

void unwatch(phone& ph, const osip_transaction_t& transaction)
{
    std::erase_if(ph.watch_list, [&](const watched_transaction& watched) {
        return watched.transaction == &transaction;
    });
    if (ph.watch_list.empty())
        arm_watch(ph);
}

void watch(phone& ph, osip_transaction_t& transaction, std::size_t weight = 0)
{
    unwatch(ph, transaction);
    ph.watch_list.push_back({&transaction, weight, monotonic_now() + unanswered_lifetime});
    if (ph.watch_list.size() == 1)
        arm_watch(ph);
}

timer_result release_overdue(phone& ph)
{
    const std::vector<call*> calls = phone_calls(ph);
    while (!ph.watch_list.empty() && ph.watch_list.front().deadline <= monotonic_now()) {
        osip_transaction_t& transaction = *ph.watch_list.front().transaction;
        if (waits_without_end(transaction) && !belongs_to(calls, &transaction))
            phone_trans_release(ph, transaction);
        else
            watch(ph, transaction, ph.watch_list.front().weight);
    }
    arm_watch(ph);
    return timer_result::done;
}

void watch_cancelled_invite(phone& ph, const osip_message_t& cancel)
{
    for (auto& invite : osip_items<osip_transaction_t>(ph.stack.osip->osip_ict_transactions)) {
        if (find_param(invite.topvia->via_params, "branch") == branch_of(cancel) &&
            std::ranges::count(ph.trans_list, &invite) == 0)
            watch(ph, invite);
    }
}

/// Keeps the newest, as many as the bound allows.
void limit_strangers(phone& ph)
{
    const std::vector<call*> calls = phone_calls(ph);
    std::size_t weight = 0;
    for (std::size_t at = ph.watch_list.size(); at-- > 0;) {
        const watched_transaction watched = ph.watch_list[at];
        if (watched.transaction->ctx_type == ICT || belongs_to(calls, watched.transaction))
            continue;
        weight += watched.weight;
        if (weight > max_stranger_transactions)
            phone_trans_release(ph, *watched.transaction);
    }
}

void clear_references(phone& ph, const osip_transaction_t& transaction)
{
    const auto clear = [&](osip_transaction_t*& reference) {
        if (reference == &transaction)
            reference = nullptr;
    };
    for (call* c : phone_calls(ph)) {
        if (c->inv_trans == &transaction)
            log_info("remove call's inv trans!");
        if (c->reinv_trans == &transaction)
            log_info("remove call's reinv trans!");
        clear(c->inv_trans);
        clear(c->reinv_trans);
    }
    std::erase(ph.cancel_list, &transaction);
    for (alias* account : phone_accounts(ph)) {
        clear(account->inv_trans);
        clear(account->bye_trans);
        clear(account->sub_trans);
        for (contact& number : account->contact_list)
            clear(number.reg_trans);
    }
}

} // namespace

osip_transaction_t* phone_send_request(phone& ph, message_ptr request)
{
    if (text_of(request->sip_method) == "CANCEL")
        watch_cancelled_invite(ph, *request);
    osip_transaction_t* transaction = sip_stack_send_request(ph.stack, std::move(request));
    if (!transaction)
        log_info("transaction init error!");
    else if (transaction->ctx_type == ICT)
        watch(ph, *transaction); // its call may end without a CANCEL, as in a re-INVITE
    return transaction;
}

bool phone_send_response(phone& ph, osip_transaction_t& transaction, message_ptr response)
{
    const bool sent = sip_stack_send_response(ph.stack, transaction, std::move(response));
    if (!sent)
        log_info("something wrong!");
    return sent;
}

bool phone_accept_request(phone& ph, event_ptr event, std::size_t datagram_size)
{
    osip_transaction_t* transaction = sip_stack_accept_request(ph.stack, std::move(event));
    if (!transaction)
        return false;
    watch(ph, *transaction, 1 + datagram_size / bytes_per_weight);
    limit_strangers(ph);
    return true;
}

void phone_trans_release(phone& ph, osip_transaction_t& transaction)
{
    if (std::ranges::count(ph.trans_list, &transaction) != 0)
        return;
    unwatch(ph, transaction);
    clear_references(ph, transaction);
    ph.trans_list.push_back(&transaction);
}

void phone_trans_remove(phone& ph)
{
    // All of them: an idle loop may not turn again for a long time.
    for (osip_transaction_t* transaction : ph.trans_list)
        sip_stack_release(ph.stack, *transaction);
    ph.trans_list.clear();
}

} // namespace pvx::dolcan
