// Logging accounts in and out: the REGISTER requests of their numbers, the timers that repeat them,
// and the OPTIONS keepalive. What the answers lead to is in register_answers.h.
#pragma once

#include "kernel/ktimer.h"

#include <string_view>

namespace pvx::dolcan {

struct alias;
struct contact;
struct group;

/// At start-up: registers the group's first account, or all of them in multi-server mode.
void group_register(group& grp);

/// Login.
void alias_register(alias& account);

/// Logout. The account stays out until the next login.
void alias_unregister(alias& account);

/// Sends one REGISTER. `target` is the address to which a registrar has redirected us, or empty.
bool alias_register_send(alias& account, std::string_view target, contact& number);

/// Registers every number of the account.
timer_result alias_register_timer(alias& account);

/// Registers one number again, after a challenge or a refusal.
timer_result contact_register_timer(contact& number);

bool alias_options_send(alias& account, contact& number);
timer_result alias_options_timer(alias& account);

} // namespace pvx::dolcan
