// Logging accounts in and out: the REGISTER requests of their numbers, the timers that repeat them,
// and the OPTIONS keepalive. What the answers lead to is in register_answers.h.
#pragma once

#include "kernel/ktimer.h"

#include <string_view>

namespace pvx::dolcan {

struct alias;
struct contact;
struct group;

/// How often whatever needs a registered account looks again.
constexpr auto unregistered_poll_interval = 5s;

/// Whether the account is registered; logs it when not.
bool alias_check_registered(const alias& account);

/// The id by which the user interface knows one of several numbers.
int contact_ui_id(const contact& number);

/// At start-up: registers the group's first account, or all of them in multi-server mode.
void group_register(group& grp);

/// Login.
void alias_register(alias& account);

/// Logout. The account stays out until the next login.
void alias_unregister(alias& account);

/// Registers every number of the account after the delay, and not before.
void alias_register_after(alias& account, milliseconds delay);

/// Starts to register with the account's own expiry.
void alias_register_start(alias& account);

/// Cancels every REGISTER that the account or one of its numbers has planned.
void alias_register_stop(alias& account);

/// Forgets the REGISTERs under way, whose answers then count for nothing.
void clear_alias_reg_trans(alias& account);

/// No REGISTER of the number goes out before the wait is over, whichever path would send it; the
/// first that comes sooner is sent when the wait ends. Only a 200 and the user's logout end the
/// wait early.
void contact_hold_register(contact& number, milliseconds wait);

/// Sends one REGISTER, or plans it for the end of the number's wait, or in reg mode 1 perhaps for
/// when the address of its host is known. `target` is the address to which a registrar has
/// redirected us, or empty; a REGISTER that has to wait goes to the registrar.
bool alias_register_send(alias& account, std::string_view target, contact& number);

/// Registers every number of the account.
timer_result alias_register_timer(alias& account);

/// Registers one number again, after a challenge or a refusal.
timer_result contact_register_timer(contact& number);

bool alias_options_send(alias& account, contact& number);
timer_result alias_options_timer(alias& account);

} // namespace pvx::dolcan
