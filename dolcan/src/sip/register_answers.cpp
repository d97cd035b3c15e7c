#include "sip/register_answers.h"

#include "kernel/log.h"
#include "model/app.h"
#include "model/lookup.h"
#include "model/ui_messages.h"
#include "sip/answers.h"
#include "sip/digest.h"
#include "sip/registration.h"
#include "sip/transactions.h"
#include "sipstack/message.h"

#include <algorithm>
#include <cstdlib>

namespace pvx::dolcan {
namespace {

constexpr auto refusal_retry_delay = 5s;
constexpr auto challenge_retry_delay = 4s;
constexpr int max_quick_challenges = 5;
constexpr auto login_reminder_interval = 120s;

// After refused credentials; each refusal in a row doubles it, up to the registration's lifetime.
constexpr seconds first_refusal_wait = 60s;

// In the expiry mode a lifetime of this length is refreshed after 30 % of it, not after half.
constexpr auto long_lifetime = 300s;

contact* number_of(phone& ph, const osip_transaction_t& transaction)
{
    const alias* account = phone_search_alias_by_transaction(ph, transaction);
    return account ? alias_get_contact_by_transaction(*account, transaction) : nullptr;
}

bool uses_backup_servers()
{
    return (settings.gi_backup_svr || settings.gi_pmode == 2) && !settings.gi_mul_svr;
}

/// Whether the credentials come from the user, who is then told when they are missing or wrong.
bool user_logs_in()
{
    return settings.gi_pmode == 2 || settings.gi_login_logout;
}

alias* next_account(const alias& account)
{
    return klist_next(group_of(account).alias_list, account);
}

void raise_on_first_line(const alias& account, line_event event)
{
    if (line* first = klist_first(group_of(account).line_list))
        line_raise(*first, event);
}

void register_number_after(contact& number, milliseconds delay)
{
    ktimer_restart(timers_of(number), delay, contact_register_timer, number);
}

/// The number registers again after the wait, and nothing sends a REGISTER of it sooner.
void hold_number(contact& number, milliseconds wait)
{
    contact_hold_register(number, wait);
    register_number_after(number, wait);
}

/// The account is refused, not the moment: forbidden, unknown, gone, incomplete or declined, so
/// that no repeat of the request can help.
bool refuses_account(int status)
{
    constexpr int statuses[] = {403, 404, 410, 484, 603, 604};
    return std::ranges::find(statuses, status) != std::end(statuses);
}

void start_if_unregistered(alias* account)
{
    if (account && account->i_state == registration::none)
        alias_register_start(*account);
}

int ui_id_of(const contact& number)
{
    return settings.gi_mul_num ? contact_ui_id(number) : alias_of(number).i_id;
}

void set_tz()
{
    setenv("TZ", "GMT+0", 1);
    tzset();
}

void follow_date(const osip_message_t& answer)
{
    const std::optional<std::string_view> date = find_header(answer, "date");
    if (!settings.gi_update_system_time || !date)
        return;
    set_tz();
    log_info("date: %s", *date);
    std::tm utc{};
    if (!strptime(std::string(*date).c_str(), "%a, %d %b %Y %H:%M:%S", &utc))
        return;
    if (const std::time_t time = timegm(&utc); time >= 0)
        set_time_of_day(time);
}

/// An account that asks for no lifetime and is granted none refreshes like any other.
seconds lifetime_of(const alias& account)
{
    return account.i_expires > 0s ? account.i_expires : default_register_expiry;
}

milliseconds half_lifetime(const alias& account)
{
    return milliseconds(lifetime_of(account)) / 2;
}

/// How long the server asks us to wait before the next REGISTER, within one lifetime.
std::optional<milliseconds> retry_after(const osip_message_t& answer, const alias& account)
{
    const seconds asked(to_int(find_header(answer, "retry-after").value_or("")));
    if (asked <= 0s)
        return std::nullopt;
    return std::min(asked, lifetime_of(account));
}

void take_lifetime(alias& account, const osip_message_t& answer)
{
    const auto granted = get_expires_in_response(phone_of(account), answer, account.i_expires);
    if (granted && *granted >= account.i_min_expires)
        account.i_cur_expires = account.i_expires = *granted;
    log_info("register_expires=%d real_expires=%d", account.i_expires.count(),
             granted.value_or(-1s).count());

    const bool refreshes_early = settings.gi_exp_mode != 0 && account.i_expires >= long_lifetime;
    alias_register_after(account, refreshes_early ? milliseconds(account.i_expires) * 3 / 10
                                                  : half_lifetime(account));
}

timer_result binding_lapsed(contact& number);

/// Once the lines have been told that the number is out, its lapse has nothing more to tell.
void forget_binding(contact& number)
{
    ktimer_reset(timers_of(number), binding_lapsed, number);
}

void log_out_backups(const alias& account)
{
    for (alias* backup = next_account(account); backup; backup = next_account(*backup)) {
        if (backup->i_state == registration::registered) {
            alias_unregister(*backup);
        } else if (backup->i_state == registration::none) {
            // Standing down, it has no lapse to report and no backup of its own to call in.
            alias_register_stop(*backup);
            for (contact& number : backup->contact_list)
                forget_binding(number);
        }
    }
}

bool removes_all_bindings(const osip_message_t& request)
{
    const auto* binding = osip_items<osip_contact_t>(request.contacts).first();
    return binding && !binding->url;
}

/// The account stays in its logout until the last of its numbers is through; before that, a
/// repeated REGISTER of another would bind it again.
void end_logout_of(contact& number)
{
    alias& account = alias_of(number);
    ktimer& timers = timers_of(account);
    number.reg_trans = nullptr;
    forget_binding(number);
    ktimer_reset(timers, alias_register_timer, account);
    const bool others_under_way = klist_search(account.contact_list, [&](contact& other) {
        return other.reg_trans || other.register_waits ||
               ktimer_is_set(timers, {contact_register_timer, other});
    });
    if (!others_under_way)
        account.i_state = registration::none;
}

void report_register_state(group& grp, std::string_view text)
{
    if (ui_speaks(ui_dialect::standard))
        group_ui_cmd(grp, text);
    else if (ui_speaks(ui_dialect::new_ui))
        group_ui_cmd(grp, build_register_state("LOGIN"));
}

challenge_ptr copy_of(osip_www_authenticate_t* challenge)
{
    challenge_ptr copy;
    if (challenge) {
        if (!challenge->realm)
            challenge->realm = osip_text("\"\"");
        osip_www_authenticate_clone(challenge, out(copy));
    }
    return copy;
}

bool is_stale(const osip_www_authenticate_t& challenge)
{
    return iequals(unq(text_of(challenge.stale)), "true");
}

/// Whether the request answered the challenge before with credentials for the realm that now
/// challenges it again, without calling their nonce stale: the password is wrong.
bool were_refused(const contact& number, const osip_list_t& sent,
                  const osip_www_authenticate_t& challenge)
{
    if (number.i_auth_count == 0 || is_stale(challenge))
        return false;
    const std::string_view realm = unq(text_of(challenge.realm));
    for (const auto& credentials : osip_items<osip_authorization_t>(sent)) {
        if (unq(text_of(credentials.realm)) == realm)
            return true;
    }
    return false;
}

void report_disconnected(group& grp)
{
    const bool reports_failure = ui_speaks(ui_dialect::new_ui) && settings.gi_omode == 2;
    group_change_state(grp,
                       reports_failure ? line_event::registry_fail : line_event::lne_disconnect);
}

/// The number is no longer registered: a backup server stands in, or the lines are told.
void number_lost(contact& number)
{
    alias& account = alias_of(number);
    group& grp = group_of(account);
    forget_binding(number);
    if (uses_backup_servers()) {
        log_info("register failed.  login to backup server");
        if (alias* backup = next_account(account)) {
            start_if_unregistered(backup);
            return;
        }
    } else if (settings.gi_mul_svr || settings.gi_mul_num) {
        group_ui_cmd(grp, format("RSIP%d", ui_id_of(number)));
    }
    // An earlier server may have come back while the last backup was being tried.
    if (alias_registered_count(grp) == 0)
        report_disconnected(grp);
}

/// The server keeps a binding for the time that it granted and no longer, whatever it has
/// answered since: a refresh refused for the moment, or put off beyond that time, leaves the phone
/// unreachable all the same.
timer_result binding_lapsed(contact& number)
{
    alias& account = alias_of(number);
    if (account.i_state == registration::logging_out)
        return timer_result::done; // the user is told of the logout instead
    log_info("registration of %s has lapsed", number.s_digits);
    account.i_state = registration::none;
    number_lost(number);
    return timer_result::done;
}

/// A logout that the server has not confirmed.
void end_refused_logout(contact& number)
{
    end_logout_of(number);
    group_ui_cmd(group_of(alias_of(number)), "LOGOUT");
}

/// As a registration that has failed; in the login mode the user is asked for credentials again.
void report_refused(contact& number)
{
    alias& account = alias_of(number);
    group& grp = group_of(account);
    forget_binding(number);
    if (settings.gi_mul_svr || settings.gi_mul_num)
        group_ui_cmd(grp, format("RSIP%d", ui_id_of(number)));
    if (alias_registered_count(grp) == 0)
        report_disconnected(grp);
    if (user_logs_in())
        raise_on_first_line(account, line_event::lne_reauth);
}

/// A registrar that bans an address for repeated wrong passwords is left alone for a while, and
/// twice as long after each refusal in a row. The next try begins without credentials. Whether the
/// number goes on registering: a logout ends here.
bool back_off(contact& number, milliseconds asked)
{
    number.www_auth.reset();
    number.proxy_auth.reset();
    number.i_auth_count = 0;
    alias& account = alias_of(number);
    if (account.i_state == registration::logging_out) {
        end_refused_logout(number);
        return false;
    }
    account.i_state = registration::none;
    const seconds longest = std::max(first_refusal_wait, lifetime_of(account));
    number.i_refusal_wait = number.i_refusal_wait == 0s
                                ? first_refusal_wait
                                : std::min(2 * number.i_refusal_wait, longest);
    log_info("registration of %s refused, next try in %d s", number.s_digits,
             number.i_refusal_wait.count());
    hold_number(number, std::max<milliseconds>(number.i_refusal_wait, asked));
    return true;
}

void on_credentials_refused(contact& number, milliseconds asked)
{
    if (back_off(number, asked))
        report_refused(number);
}

void answer_challenge(contact& number, const osip_message_t& request, const osip_message_t& answer,
                      milliseconds asked)
{
    osip_www_authenticate_t* by_server = answerable_challenge(answer.www_authenticates);
    osip_www_authenticate_t* by_proxy =
        by_server ? nullptr : answerable_challenge(answer.proxy_authenticates);
    number.www_auth = copy_of(by_server);
    number.proxy_auth = copy_of(by_proxy);
    number.s_challenged_tag = tag_of(request.from);
    log_info("sip_www_authen=%p sip_proxy_authen=%p", number.www_auth.get(),
             number.proxy_auth.get());
    if (!by_server && !by_proxy) {
        log_unanswerable(answer);
        return on_credentials_refused(number, asked);
    }
    // A server that lets nobody in after so many answers in a row, stale nonces or other
    // challenges, is as good as refusing the credentials.
    const osip_www_authenticate_t& challenge = by_server ? *by_server : *by_proxy;
    if (number.i_auth_count >= max_quick_challenges ||
        were_refused(number, by_server ? request.authorizations : request.proxy_authorizations,
                     challenge))
        return on_credentials_refused(number, asked);

    // A new nonce for credentials that were right is wanted at once; other challenges slow down.
    const milliseconds wait =
        number.i_auth_count == 0 || is_stale(challenge) ? 0s : challenge_retry_delay;
    ++number.i_auth_count;
    if (asked > 0ms)
        hold_number(number, std::max(wait, asked));
    else
        register_number_after(number, wait);
}

void on_challenge(contact& number, const osip_message_t& request, const osip_message_t& answer,
                  milliseconds asked)
{
    if (!user_logs_in() || !number.s_login.empty()) {
        answer_challenge(number, request, answer, asked);
        return;
    }
    raise_on_first_line(alias_of(number), line_event::lne_auth);
    if (asked > 0ms)
        contact_hold_register(number, asked);
    alias_register_after(alias_of(number), std::max<milliseconds>(login_reminder_interval, asked));
}

/// In the login mode the user learns of each refusal, which comes no more than once a minute.
void on_forbidden(const contact& number)
{
    if (user_logs_in())
        raise_on_first_line(alias_of(number), number.i_auth_count == 0 ? line_event::lne_errid
                                                                       : line_event::lne_reauth);
}

void on_account_refused(contact& number, int status, milliseconds asked)
{
    if (status == 403)
        on_forbidden(number);
    back_off(number, asked);
}

/// A server that asks for no more than it was offered would refuse the repeat as well. Whether the
/// account registers again, after the wait.
bool on_interval_too_brief(contact& number, const osip_message_t& answer, milliseconds wait)
{
    alias& account = alias_of(number);
    std::optional<std::string_view> text = find_header(answer, "min-expires");
    if (!text)
        text = find_header(answer, "expires");
    const seconds minimum(to_int(text.value_or("")));
    if (minimum <= std::max(account.i_cur_expires, 0s) ||
        account.i_state == registration::logging_out)
        return false;
    log_info("min-expires=%d", minimum.count());
    account.i_min_expires = account.i_expires = minimum;
    alias_register_start(account);
    if (wait > 0ms) {
        contact_hold_register(number, wait);
        alias_register_after(account, wait);
    }
    return true;
}

void on_conflict(alias& account)
{
    if (settings.gi_ignore_reg_409)
        alias_register_after(account, half_lifetime(account));
    else
        group_ui_cmd(group_of(account), "LOGOUT");
}

void on_silence(contact& number)
{
    alias_register_after(alias_of(number), settings.gi_register_retry_interval);
    number_lost(number);
}

} // namespace

void register_accepted(phone& ph, osip_transaction_t& transaction, const osip_message_t& answer)
{
    follow_date(answer);
    contact* number = number_of(ph, transaction);
    if (!number) {
        log_info("crtical error: alias not found!");
        return;
    }
    alias& account = alias_of(*number);
    group& grp = group_of(account);
    number->i_auth_count = 0;
    number->i_refusal_wait = 0s;
    number->reg_not_before = {};
    phone_trans_release(ph, transaction);

    if (account.i_state == registration::logging_out) {
        end_logout_of(*number);
        report_register_state(grp, "logout");
        return;
    }
    account.i_state = registration::registered;
    take_lifetime(account, answer);
    ktimer_restart(timers_of(*number), lifetime_of(account), binding_lapsed, *number);
    if (uses_backup_servers())
        log_out_backups(account);
    group_change_state(grp, line_event::lne_connect);
    report_register_state(grp, format("SVRD%d", ui_id_of(*number)));

    // With its old bindings gone, the number cannot be called until it has a new one.
    settings.gi_reg_send_star = false;
    if (removes_all_bindings(*transaction.orig_request))
        register_number_after(*number, 0ms);
}

void register_refused(phone& ph, osip_transaction_t& transaction, const osip_message_t& answer)
{
    contact* number = number_of(ph, transaction);
    if (!number)
        return;
    alias& account = alias_of(*number);
    const int status = answer.status_code;
    const std::optional<milliseconds> asked = retry_after(answer, account);
    if (is_challenge(status) || refuses_account(status)) {
        if (is_challenge(status))
            on_challenge(*number, *transaction.orig_request, answer, asked.value_or(0ms));
        else
            on_account_refused(*number, status, asked.value_or(0ms));
        phone_trans_release(ph, transaction);
        return;
    }
    // The challenges in a row end here: whatever comes next starts their count afresh.
    number->i_auth_count = 0;
    bool registers_again = false;
    if (status == 423) {
        registers_again = on_interval_too_brief(*number, answer, asked.value_or(0ms));
    } else if (status == 409) {
        on_conflict(account);
    }

    // Nothing goes sooner than the server asks, so the end of the transaction has nothing to do.
    if (!asked || account.i_state == registration::logging_out)
        return;
    phone_trans_release(ph, transaction);
    if (registers_again)
        return;
    log_info("%s refused the registration, next try in %d s", account.s_server,
             std::chrono::duration_cast<seconds>(*asked).count());
    account.i_state = registration::none;
    hold_number(*number, *asked);
}

void register_ended(phone& ph, osip_transaction_t& transaction)
{
    contact* number = number_of(ph, transaction);
    if (!number)
        return;
    alias& account = alias_of(*number);
    number->i_auth_count = 0;

    // Whatever the server made of a logout, the user wants to be out.
    if (account.i_state == registration::logging_out) {
        log_info("%s unregister timedout", account.s_server);
        end_refused_logout(*number);
        return;
    }
    log_info("%s register timedout", account.s_server);
    account.i_state = registration::none;
    if (final_status(transaction) == 0)
        on_silence(*number);
    else
        register_number_after(*number, refusal_retry_delay);
}

void group_registration_lost(group& grp)
{
    alias* account = get_registered_alias(grp);
    if (!account || settings.gi_p2p == p2p_mode::serverless ||
        (settings.gi_mul_svr && account->i_expires == 0s))
        return; // it never registers, so it would be lost for good
    account->i_state = registration::none;
    account->inv_trans = nullptr;
    alias_register_start(*account);
    start_if_unregistered(next_account(*account));
}

} // namespace pvx::dolcan
