#include "sip/registration.h"

#include "kernel/log.h"
#include "model/app.h"
#include "model/ui_messages.h"
#include "sip/account_builders.h"
#include "sip/digest.h"
#include "sip/host_address.h"
#include "sip/message_forms.h"
#include "sip/transactions.h"

namespace pvx::dolcan {
namespace {

constexpr auto first_options_delay = 1s;
constexpr auto options_interval = 90s;

/// An account with an expiry of 0 needs no registration.
void report_registered_without_server(alias& account)
{
    account.i_state = registration::registered;
    group& grp = group_of(account);
    if (settings.gi_mul_svr) {
        group_ui_cmd(grp, format("SVRD%d", account.i_id));
    } else if (settings.gi_mul_num) {
        for (const contact& number : account.contact_list)
            group_ui_cmd(grp, format("SVRD%d", contact_ui_id(number)));
    } else {
        return;
    }
    group_change_state(grp, line_event::lne_connect);
}

/// Provider mode 1 begins by removing every binding of the number; once challenged, it binds.
void set_provider_binding(osip_message_t& request, alias& account, const contact& number)
{
    const bool has_credentials = number.www_auth || number.proxy_auth;
    if (has_credentials)
        set_contact_by_user(request, phone_of(account), number.s_digits);
    else
        osip_message_set_contact(&request, "*");
    const bool binds = has_credentials && account.i_state != registration::logging_out;
    add_header(request, "Expires", std::to_string(binds ? account.i_expires.count() : 0));
}

/// Whether the number must still wait; its REGISTER then goes out when the wait is over. Timers
/// count in milliseconds, and so does the wait.
bool register_held_back(contact& number)
{
    const auto left = std::chrono::round<milliseconds>(number.reg_not_before - monotonic_now());
    if (left <= 0ms)
        return false;
    log_info("REGISTER of %s held back for %d ms", number.s_digits, left.count());
    ktimer_restart(timers_of(number), left, contact_register_timer, number);
    return true;
}

bool register_now(alias& account, std::string_view target, contact& number,
                  std::optional<ipv4_address> written)
{
    message_ptr request = build_register_msg(account, target, number, written);
    if (!request) {
        log_info("build registration message error!");
        return false;
    }
    // A challenge is kept only when the phone computes it, so these always add credentials. The
    // request that answers it is the challenged one again, From tag and all.
    if (number.www_auth || number.proxy_auth)
        set_tag(*request->from, number.s_challenged_tag);
    if (number.www_auth)
        add_www_auth(*request, nullptr, number, *number.www_auth);
    else if (number.proxy_auth)
        add_proxy_auth(*request, nullptr, number, *number.proxy_auth);
    if (settings.gi_reg_send_star)
        set_provider_binding(*request, account, number);

    osip_transaction_t* transaction = phone_send_request(phone_of(account), std::move(request));
    if (!transaction)
        return false;
    if (settings.gi_reg_mode == 0) {
        number.www_auth.reset();
        number.proxy_auth.reset();
    }
    log_info("alias addr:%p reg_trans addr:%p, digits:%s server:%s", &account, transaction,
             number.s_digits, account.s_server);
    number.reg_trans = transaction;
    return true;
}

/// The REGISTER that waits for the address of its host, unless another has overtaken it.
host_found register_when_known(alias& account, std::string_view target, contact& number)
{
    return [&account, target = std::string(target), &number,
            version = number.register_version](std::optional<ipv4_address> address) {
        if (number.register_version != version)
            return;
        number.register_waits = false;
        if (!register_held_back(number))
            register_now(account, target, number, address);
    };
}

} // namespace

bool alias_check_registered(const alias& account)
{
    const bool registered = account.i_state == registration::registered;
    if (!registered)
        log_info("Alias not registered! state=%d", account.i_state);
    return registered;
}

int contact_ui_id(const contact& number)
{
    return number.i_id + 2;
}

void group_register(group& grp)
{
    log_checkpoint();
    if (settings.gi_p2p == p2p_mode::serverless)
        return;
    if (settings.gi_mul_svr) {
        for (alias& account : grp.alias_list)
            alias_register(account);
    } else if (alias* first = klist_first(grp.alias_list)) {
        alias_register_start(*first);
        if (settings.gi_reg_mode != 0)
            ktimer_restart(timers_of(grp), first_options_delay, alias_options_timer, *first);
    }
}

void alias_register(alias& account)
{
    // A login overtakes a logout that is still under way.
    if (account.i_state == registration::logging_out) {
        alias_register_stop(account);
        clear_alias_reg_trans(account);
        account.i_state = registration::none;
    }
    if (account.i_expires == 0s) {
        report_registered_without_server(account);
        return;
    }
    if (!std::exchange(account.i_reg_notice, true) && settings.gi_mul_svr)
        group_ui_cmd(group_of(account), format("RSIP%d", account.i_id));
    alias_register_start(account);
}

void alias_unregister(alias& account)
{
    alias_register_stop(account);
    clear_alias_reg_trans(account);
    // The user's own act, which nothing that the server said before holds back; a login can only
    // follow it.
    for (contact& number : account.contact_list)
        number.reg_not_before = {};
    account.i_state = registration::logging_out;
    account.i_cur_expires = 0s;
    alias_register_after(account, 0ms);
}

void alias_register_after(alias& account, milliseconds delay)
{
    ktimer_restart(timers_of(account), delay, alias_register_timer, account);
}

void alias_register_start(alias& account)
{
    account.i_cur_expires = account.i_expires;
    alias_register_after(account, 0ms);
}

void alias_register_stop(alias& account)
{
    ktimer& timers = timers_of(account);
    ktimer_reset(timers, alias_register_timer, account);
    for (contact& number : account.contact_list) {
        ktimer_reset(timers, contact_register_timer, number);
        ++number.register_version;
        number.register_waits = false;
    }
}

void clear_alias_reg_trans(alias& account)
{
    for (contact& number : account.contact_list) {
        number.reg_trans = nullptr;
        number.i_auth_count = 0;
    }
}

void contact_hold_register(contact& number, milliseconds wait)
{
    number.reg_not_before = monotonic_now() + wait;
}

bool alias_register_send(alias& account, std::string_view target, contact& number)
{
    if (register_held_back(number))
        return true;
    ++number.register_version;
    number.register_waits = false;
    const auto host = settings.gi_reg_mode == 1 ? register_host(account, target) : std::nullopt;
    if (!host)
        return register_now(account, target, number, std::nullopt);

    // This mode writes the address of the host, which is asked for beside the loop. Where the name
    // does not resolve, the proxy stands in, or else the name stays: the registrar may know it.
    const host_lookup found = sdp_c_addr_find(phone_of(account), *host, &account,
                                              register_when_known(account, target, number));
    number.register_waits = found.pending;
    return found.pending || register_now(account, target, number, found.address);
}

timer_result alias_register_timer(alias& account)
{
    for (contact& number : account.contact_list) {
        if (settings.gi_mul_num && !number.i_reg_started)
            group_ui_cmd(group_of(account), format("RSIP%d", contact_ui_id(number)));
        contact_register_timer(number);
    }
    return timer_result::done;
}

timer_result contact_register_timer(contact& number)
{
    number.i_reg_started = true;
    alias_register_send(alias_of(number), {}, number);
    return timer_result::done;
}

bool alias_options_send(alias& account, contact& number)
{
    message_ptr request = build_options_msg(account, number);
    if (!request) {
        log_info("build registration message error!");
        return false;
    }
    return phone_send_request(phone_of(account), std::move(request)) != nullptr;
}

timer_result alias_options_timer(alias& account)
{
    const bool registered = alias_check_registered(account);
    if (registered) {
        for (contact& number : account.contact_list)
            alias_options_send(account, number);
    }
    ktimer_restart(timers_of(account), registered ? options_interval : unregistered_poll_interval,
                   alias_options_timer, account);
    return timer_result::done;
}

} // namespace pvx::dolcan
