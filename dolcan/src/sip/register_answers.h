// What becomes of a registration: its refresh, the answer to a challenge, the retry after a
// failure, the change to a backup server, its lapse, and what the lines are told of all this.
#pragma once

#include "sipstack/handles.h"

namespace pvx::dolcan {

struct group;
struct phone;

/// 200.
void register_accepted(phone& ph, osip_transaction_t& transaction, const osip_message_t& answer);

/// 4xx, 5xx and 6xx.
void register_refused(phone& ph, osip_transaction_t& transaction, const osip_message_t& answer);

/// The transaction has ended and its number is still not registered.
void register_ended(phone& ph, osip_transaction_t& transaction);

/// The server has fallen silent: the group's account, and its backup, register at once.
void group_registration_lost(group& grp);

} // namespace pvx::dolcan
