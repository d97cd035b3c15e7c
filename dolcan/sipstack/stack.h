// libosip2's four transaction machines, run with the phone's own timer lengths. Every event enters
// through here, so the stack knows when there is work and spares its walks when there is none.
#pragma once

#include "common/clock.h"
#include "sipstack/handles.h"
#include "sipstack/transaction_index.h"

#include <optional>
#include <vector>

namespace pvx::dolcan {

/// A client transaction that has its final answer lingers only to absorb copies of it. At 15 KB
/// each, a burst of requests would leave the heap swollen for good, so only so many of a kind stay.
constexpr std::size_t max_lingering_transactions = 32;

/// Owns the library's instance and every transaction in it. The user registers its callbacks and
/// its context on `osip`; OSIP_NICT_REQUEST_SENT_AGAIN and OSIP_ICT_INVITE_SENT_AGAIN are taken.
struct sip_stack {
    sip_stack();
    sip_stack(const sip_stack&) = delete;
    ~sip_stack();

    osip_handle<osip_t, osip_release> osip; // null when the library could not start
    bool has_events = false;                // osip_transaction_loop has work
    std::optional<instant> next_timer;
    bool next_timer_known = true; // false once events have run, until someone asks; it is a walk

    // The library would walk every transaction, the many that linger included, for each message
    // and each turn. The stack finds them through the index instead, and runs only those that
    // were given an event, as long as it knows which they are.
    transaction_index index;
    std::vector<osip_transaction_t*> with_events;
    bool walk_all = false; // an event went in where with_events does not show it
};

/// Starts a client transaction, which sends the request at the next osip_transaction_loop.
/// Null when the library refuses the request.
osip_transaction_t* sip_stack_send_request(sip_stack& stack, message_ptr request);

/// Hands an answer to its server transaction.
bool sip_stack_send_response(sip_stack& stack, osip_transaction_t& transaction,
                             message_ptr response);

/// Gives a received message to the transaction that it belongs to. The event comes back if there
/// is none.
event_ptr sip_stack_deliver(sip_stack& stack, event_ptr event);

/// Starts a server transaction for a received request; null for an ACK or an answer.
osip_transaction_t* sip_stack_accept_request(sip_stack& stack, event_ptr event);

/// The INVITE server transaction that a CANCEL names; null once the library has ended it, as it
/// does at a 2xx.
osip_transaction_t* sip_stack_find_cancelled(const sip_stack& stack, const osip_message_t& cancel);

/// Frees a transaction in any state. Never call this from one of the library's callbacks.
void sip_stack_release(sip_stack& stack, osip_transaction_t& transaction);

std::size_t sip_stack_transaction_count(const sip_stack& stack);

/// Runs every waiting event, those that the callbacks add included.
void osip_transaction_loop(sip_stack& stack);

/// How long the stack can be left alone; nothing when it has no timer.
std::optional<duration> sip_stack_get_timeout(sip_stack& stack);

/// Turns expired timers into events.
void sip_stack_run_timers(sip_stack& stack);

} // namespace pvx::dolcan
