// An account's subscription to message-summary events, which light the message-waiting lamp.
#pragma once

#include "kernel/ktimer.h"
#include "sipstack/handles.h"

namespace pvx::dolcan {

struct alias;
struct group;
struct phone;

/// Starts the subscription of every account of the group.
void group_subscriber(group& grp);
void alias_subscriber(alias& account);

/// Sends one SUBSCRIBE, once the account is registered.
timer_result alias_subscriber_timer(alias& account);

// What became of a SUBSCRIBE.
void subscribe_accepted(phone& ph, osip_transaction_t& transaction, const osip_message_t& answer);
void subscribe_refused(phone& ph, osip_transaction_t& transaction, const osip_message_t& answer);
void subscribe_ended(phone& ph, osip_transaction_t& transaction);

} // namespace pvx::dolcan
