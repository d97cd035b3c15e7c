// The life of SIP transactions: how they start, and how each of them ends, exactly once and with no
// call or account left pointing at it. What nobody answers is released after 32 s, and only so many
// are kept for strangers.
#pragma once

#include "sipstack/handles.h"

namespace pvx::dolcan {

struct phone;

/// The most server transactions kept outside our calls. Each takes about 15 KB; one with a long
/// request takes much more, and counts once more for each full kilobyte of it.
constexpr std::size_t max_stranger_transactions = 128;

/// Starts a client transaction; null after logging the failure. A CANCEL also limits the time that
/// its INVITE still has.
osip_transaction_t* phone_send_request(phone& ph, message_ptr request);

/// Hands an answer to its server transaction; false after logging the failure.
bool phone_send_response(phone& ph, osip_transaction_t& transaction, message_ptr response);

/// Starts a server transaction for a received message that no transaction took; false for an ACK or
/// an answer.
bool phone_accept_request(phone& ph, event_ptr event, std::size_t datagram_size);

/// Hands the transaction to `trans_list`, unless it is there already, and clears every reference to
/// it. Safe inside the stack's callbacks.
void phone_trans_release(phone& ph, osip_transaction_t& transaction);

/// Frees what waits in `trans_list`. Once in each turn of the main loop, outside the stack.
void phone_trans_remove(phone& ph);

} // namespace pvx::dolcan
