/*
 * Feeds libosip2's transactions with events, runs them and keeps their timers at the phone's
 * lengths. Requests, answers and received messages are queued by the send, deliver and accept
 * functions; osip_transaction_loop then runs the queues, and sip_stack_run_timers adds events for
 * expired timers, which need another loop. Events queued through add_event are noted in
 * with_events, so that just those transactions run; where the library queues an event itself,
 * walk_all makes the loop go through all four machines. next_timer is a cached answer that holds
 * until events have run.
 */
#include "sipstack/stack.h"

#include "sipstack/message.h"
#include "sipstack/stack_settings.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace pvx::dolcan {
namespace {

// After a provisional answer a request is repeated at this pace, whatever T2 is.
constexpr auto proceeding_interval = 4s;

// The library reports a wait of a year when it has no timer.
constexpr auto no_timer = 24h;

auto transaction_lists(osip_t& osip)
{
    return std::array{&osip.osip_ict_transactions, &osip.osip_nict_transactions,
                      &osip.osip_ist_transactions, &osip.osip_nist_transactions};
}

int to_length(milliseconds time)
{
    return static_cast<int>(time.count());
}

// The library compares the expiry with its own clock, so it is built from that clock: now plus the
// length. A time of 0 ms makes the timer due at once.
void start_timer(int& length, timeval& expiry, milliseconds time)
{
    length = to_length(time);
    osip_gettimeofday(&expiry, nullptr);
    add_gettimeofday(&expiry, length);
}

// The library overwrites a retransmission interval with its own idea of the next one before it
// tells us, so ours is kept in a spare word of the transaction.
milliseconds interval_of(const osip_transaction_t& transaction)
{
    return milliseconds(reinterpret_cast<std::intptr_t>(transaction.reserved2));
}

// The number itself sits in the pointer, which is never dereferenced. Returning it lets a caller
// store and start an interval in one step.
milliseconds keep_interval(osip_transaction_t& transaction, milliseconds interval)
{
    transaction.reserved2 = reinterpret_cast<void*>(static_cast<std::intptr_t>(interval.count()));
    return interval;
}

// Doubles without a ceiling: a T1 of 500 ms gives waits of 500, 1000, 2000, 4000, 8000 ms and so
// on, until an answer or timer B ends them.
void invite_sent_again(int, osip_transaction_t* transaction, osip_message_t*)
{
    osip_ict_t& timers = *transaction->ict_context;
    start_timer(timers.timer_a_length, timers.timer_a_start,
                keep_interval(*transaction, 2 * interval_of(*transaction)));
}

void request_sent_again(int, osip_transaction_t* transaction, osip_message_t*)
{
    // With T1 at 500 ms and T2 at 4 s the waits are 500, 1000, 2000, 4000 and then 4000 ms each
    // time.
    const milliseconds next =
        transaction->state == NICT_PROCEEDING
            ? proceeding_interval
            : std::min(2 * interval_of(*transaction), stack_settings.retransmit_t2);
    osip_nict_t& timers = *transaction->nict_context;
    start_timer(timers.timer_e_length, timers.timer_e_start, keep_interval(*transaction, next));
}

/// A retransmission timer whose length is negative belongs to a reliable transport and stays off.
void set_timers(osip_transaction_t& transaction)
{
    // The callbacks double the kept interval, so it must hold T1 before the first repeat.
    const milliseconds t1 = keep_interval(transaction, stack_settings.retransmit_t1);
    // A transaction has the context of its own kind alone, so at most one branch applies; a NIST
    // matches none and keeps the library's timers.
    if (osip_ict_t* ict = transaction.ict_context) {
        if (ict->timer_a_length > 0)
            start_timer(ict->timer_a_length, ict->timer_a_start, t1);
        start_timer(ict->timer_b_length, ict->timer_b_start, stack_settings.invite_ts_exp);
    } else if (osip_nict_t* nict = transaction.nict_context) {
        if (nict->timer_e_length > 0)
            nict->timer_e_length = to_length(t1); // starts with the first sending
        start_timer(nict->timer_f_length, nict->timer_f_start, stack_settings.non_invite_ts_exp);
    } else if (osip_ist_t* ist = transaction.ist_context; ist && ist->timer_g_length > 0) {
        ist->timer_g_length = to_length(t1); // starts with the final answer
    }
}

/// The timer that ends a completed transaction.
timeval& end_timer(osip_transaction_t& transaction)
{
    if (osip_ict_t* ict = transaction.ict_context)
        return ict->timer_d_start;
    return transaction.nict_context->timer_k_start;
}

/// Completed, and not already due to end at the next run of the timers.
bool lingers(osip_transaction_t& transaction, const timeval& now)
{
    // The state is tested first because end_timer reads the NICT context unchecked, and a server
    // transaction has none.
    return (transaction.state == ICT_COMPLETED || transaction.state == NICT_COMPLETED) &&
           timercmp(&now, &end_timer(transaction), <);
}

/// Lets the oldest of too many completed transactions end now, in their ordinary way. Those chosen
/// for earlier requests of the same turn have not ended yet, and count no more.
void limit_lingering(const osip_list_t& transactions)
{
    timeval now{};
    osip_gettimeofday(&now, nullptr);
    std::vector<osip_transaction_t*> lingering;
    for (auto& transaction : osip_items<osip_transaction_t>(transactions)) {
        if (lingers(transaction, now))
            lingering.push_back(&transaction);
    }
    if (lingering.size() < max_lingering_transactions)
        return;
    // The library numbers transactions in the order they are made, so the oldest come first and
    // resize keeps those.
    std::ranges::sort(lingering, {}, &osip_transaction_t::transactionid);
    // Leaves room for the request about to start: of 32 lingering 1 is ended, of 40 it is 9. The
    // return above keeps the subtraction from wrapping.
    lingering.resize(lingering.size() - max_lingering_transactions + 1);
    for (osip_transaction_t* oldest : lingering) {
        if (osip_ict_t* ict = oldest->ict_context)
            start_timer(ict->timer_d_length, ict->timer_d_start, 0ms);
        else
            start_timer(oldest->nict_context->timer_k_length, oldest->nict_context->timer_k_start,
                        0ms);
    }
}

void add_event(sip_stack& stack, osip_transaction_t& transaction, event_ptr event)
{
    // The transaction's queue owns the event from here on. A transaction with several events is
    // listed several times, which run_known_events sorts out.
    osip_transaction_add_event(&transaction, event.release());
    stack.with_events.push_back(&transaction);
    stack.has_events = true;
}

/// The library's own order: the four machines in turn, each in the order of its list.
int machine_rank(const osip_transaction_t& transaction)
{
    // Indexed by ctx_type, so the entries follow the library's enum: a NICT, at index 2, has rank
    // 1 and runs before an IST. run_all_events keeps the same order.
    constexpr std::array<int, 4> rank_of_kind = {/* ICT */ 0, /* IST */ 2, /* NICT */ 1,
                                                 /* NIST */ 3};
    return rank_of_kind.at(transaction.ctx_type);
}

void run_events_of(osip_transaction_t& transaction)
{
    // Also takes events that callbacks add to this transaction meanwhile. It is then listed for
    // the next pass too, which finds its queue empty.
    while (auto* event = static_cast<osip_event_t*>(osip_fifo_tryget(transaction.transactionff)))
        osip_transaction_execute(&transaction, event);
}

void run_known_events(sip_stack& stack)
{
    // Taken out first, since callbacks may add to with_events while the batch runs.
    std::vector<osip_transaction_t*> batch = std::exchange(stack.with_events, {});
    std::ranges::sort(batch, [](const osip_transaction_t* a, const osip_transaction_t* b) {
        return std::pair(machine_rank(*a), a->transactionid) <
               std::pair(machine_rank(*b), b->transactionid);
    });
    // Sorting has put copies of a pointer side by side, as unique needs.
    batch.erase(std::unique(batch.begin(), batch.end()), batch.end());
    for (osip_transaction_t* transaction : batch)
        run_events_of(*transaction);
}

void run_all_events(sip_stack& stack)
{
    // Cleared before the walk, which covers these transactions anyway; whatever callbacks list
    // during it stays for the next pass.
    stack.with_events.clear();
    osip_ict_execute(stack.osip.get());
    osip_nict_execute(stack.osip.get());
    osip_ist_execute(stack.osip.get());
    osip_nist_execute(stack.osip.get());
}

bool add_outgoing(sip_stack& stack, osip_transaction_t& transaction, message_ptr message)
{
    event_ptr event(osip_new_outgoing_sipmessage(message.get()));
    if (!event)
        return false;
    // Ownership moves only once the event exists; if the library refuses, the message is freed on
    // return.
    event->sip = message.release();
    add_event(stack, transaction, std::move(event));
    return true;
}

bool same_sent_by(const osip_via_t& a, const osip_via_t& b)
{
    return iequals(text_of(a.host), text_of(b.host)) && text_of(a.port) == text_of(b.port);
}

/// RFC 3261 17.2.3 with the method left out, as 9.2 asks.
bool names_transaction(const osip_message_t& cancel, const osip_transaction_t& transaction)
{
    const osip_via_t* via = osip_items<osip_via_t>(cancel.vias).first();
    const osip_message_t* invite = transaction.orig_request;
    if (!via || !transaction.topvia || !invite || !same_sent_by(*via, *transaction.topvia))
        return false;
    const std::string_view branch = branch_of(cancel);
    if (find_param(transaction.topvia->via_params, "branch").value_or("") != branch)
        return false;
    // This prefix marks a branch as unique under RFC 3261, so the match above is enough.
    if (branch.starts_with("z9hG4bK"))
        return true;
    // Before RFC 3261 a branch was no name, and the request itself tells its transaction.
    return call_id_of(*invite) == call_id_of(cancel) &&
           tag_of(invite->from) == tag_of(cancel.from) && tag_of(invite->to) == tag_of(cancel.to) &&
           cseq_number_of(*invite) == cseq_number_of(cancel) && invite->req_uri && cancel.req_uri &&
           uri_to_string(*invite->req_uri) == uri_to_string(*cancel.req_uri);
}

void find_next_timer(sip_stack& stack)
{
    // The library gives a wait relative to now. It is stored as a point in time, so that later
    // calls can use it without another walk: 1 s and 500000 us become now plus 1.5 s.
    timeval wait{};
    osip_timers_gettimeout(stack.osip.get(), &wait);
    const duration time = seconds(wait.tv_sec) + duration(wait.tv_usec);
    stack.next_timer = time < no_timer ? std::optional(monotonic_now() + time) : std::nullopt;
}

} // namespace

sip_stack::sip_stack()
{
    sip_library_init();
    if (osip_init(out(osip)) != 0)
        return;
    osip_set_message_callback(osip.get(), OSIP_ICT_INVITE_SENT_AGAIN, invite_sent_again);
    osip_set_message_callback(osip.get(), OSIP_NICT_REQUEST_SENT_AGAIN, request_sent_again);
}

sip_stack::~sip_stack()
{
    if (!osip)
        return;
    for (const osip_list_t* list : transaction_lists(*osip)) {
        // Asks for the first one anew each time, because the release takes it off the list. This
        // must happen while osip still exists; the member is freed after this body.
        while (auto* transaction = osip_items<osip_transaction_t>(*list).first())
            sip_stack_release(*this, *transaction);
    }
}

osip_transaction_t* sip_stack_send_request(sip_stack& stack, message_ptr request)
{
    const auto kind = text_of(request->sip_method) == "INVITE" ? ICT : NICT;
    limit_lingering(kind == ICT ? stack.osip->osip_ict_transactions
                                : stack.osip->osip_nict_transactions);
    osip_transaction_t* transaction = nullptr;
    if (osip_transaction_init(&transaction, kind, stack.osip.get(), request.get()) != 0)
        return nullptr;
    // Must precede any sip_stack_release: removing a transaction that was never added would lower
    // the index's unbranched count wrongly.
    transaction_index_add(stack.index, *transaction);
    // Comes after the library has set up its own timers, whose sign tells set_timers which ones to
    // leave off.
    set_timers(*transaction);
    if (!add_outgoing(stack, *transaction, std::move(request))) {
        sip_stack_release(stack, *transaction);
        return nullptr;
    }
    return transaction;
}

bool sip_stack_send_response(sip_stack& stack, osip_transaction_t& transaction,
                             message_ptr response)
{
    return add_outgoing(stack, transaction, std::move(response));
}

event_ptr sip_stack_deliver(sip_stack& stack, event_ptr event)
{
    // The index has three answers: a transaction, a null that means none for certain, and nothing,
    // which leaves the search to the library below.
    if (const auto found = transaction_index_find(stack.index, *event)) {
        if (!*found)
            return event;
        add_event(stack, **found, std::move(event));
        return nullptr;
    }
    // On success the library's queue owns the event, so it is released beforehand and wrapped
    // again only if it comes back.
    osip_event_t* offered = event.release();
    if (osip_find_transaction_and_add_event(stack.osip.get(), offered) != 0)
        return event_ptr(offered);
    stack.has_events = true;
    stack.walk_all = true;
    return nullptr;
}

osip_transaction_t* sip_stack_accept_request(sip_stack& stack, event_ptr event)
{
    if (event->type != RCV_REQINVITE && event->type != RCV_REQUEST)
        return nullptr;
    // Creation reads the event but does not queue it, hence add_event below. If it fails, the
    // event is freed on return.
    osip_transaction_t* transaction = osip_create_transaction(stack.osip.get(), event.get());
    if (transaction) {
        transaction_index_add(stack.index, *transaction);
        set_timers(*transaction);
        add_event(stack, *transaction, std::move(event));
    }
    return transaction;
}

osip_transaction_t* sip_stack_find_cancelled(const sip_stack& stack, const osip_message_t& cancel)
{
    for (auto& transaction : osip_items<osip_transaction_t>(stack.osip->osip_ist_transactions)) {
        // An ended transaction stays in the list until it is released, so it has to be passed over
        // here.
        if (transaction.state != IST_TERMINATED && names_transaction(cancel, transaction))
            return &transaction;
    }
    return nullptr;
}

void sip_stack_release(sip_stack& stack, osip_transaction_t& transaction)
{
    // The index and with_events hold bare pointers, so both must forget the transaction before it
    // is freed, and the index still reads its top Via. osip_transaction_free2 does not take it off
    // the library's list, so that comes first.
    transaction_index_remove(stack.index, transaction);
    std::erase(stack.with_events, &transaction);
    osip_remove_transaction(stack.osip.get(), &transaction);
    osip_transaction_free2(&transaction);
}

std::size_t sip_stack_transaction_count(const sip_stack& stack)
{
    std::size_t count = 0;
    for (const osip_list_t* list : transaction_lists(*stack.osip))
        count += osip_list_size(list);
    return count;
}

void osip_transaction_loop(sip_stack& stack)
{
    if (!stack.has_events)
        return;
    // Both flags are cleared before the run, so that a callback that adds an event sets them again
    // and brings another pass.
    while (std::exchange(stack.has_events, false)) {
        if (std::exchange(stack.walk_all, false))
            run_all_events(stack);
        else
            run_known_events(stack);
    }
    // The events may have started or stopped timers, so the cached time no longer holds.
    stack.next_timer_known = false;
}

std::optional<duration> sip_stack_get_timeout(sip_stack& stack)
{
    if (stack.has_events)
        return 0us;
    if (!std::exchange(stack.next_timer_known, true))
        find_next_timer(stack);
    if (!stack.next_timer)
        return std::nullopt;
    // An overdue timer gives 0, not a negative wait.
    return std::max(*stack.next_timer - monotonic_now(), 0us);
}

void sip_stack_run_timers(sip_stack& stack)
{
    if (!std::exchange(stack.next_timer_known, true))
        find_next_timer(stack);
    if (!stack.next_timer || monotonic_now() <= *stack.next_timer)
        return;
    osip_timers_ict_execute(stack.osip.get());
    osip_timers_ist_execute(stack.osip.get());
    osip_timers_nict_execute(stack.osip.get());
    osip_timers_nist_execute(stack.osip.get());
    // Set even if no timer gave an event: the loop then runs and clears next_timer_known.
    // Otherwise the time already past would stay cached and every wait would be 0.
    stack.has_events = true;
    stack.walk_all = true; // the library gave the events itself
}

} // namespace pvx::dolcan
