#include "sip/subscription.h"

#include "kernel/log.h"
#include "model/app.h"
#include "model/lookup.h"
#include "sip/account_builders.h"
#include "sip/answers.h"
#include "sip/registration.h"
#include "sip/transactions.h"
#include "sipstack/message.h"

#include <algorithm>

namespace pvx::dolcan {
namespace {

constexpr auto first_subscribe_delay = 2s;

// Each failure in a row lengthens the wait by a step, until the server is left alone for an hour.
constexpr auto failure_step = 10s;
constexpr int max_failures = 30;
constexpr auto wait_after_max_failures = 1h;

void subscribe_after(alias& account, milliseconds delay)
{
    ktimer_restart(timers_of(account), delay, alias_subscriber_timer, account);
}

alias* subscriber_of(phone& ph, const osip_transaction_t& transaction)
{
    return ph.mwi ? phone_search_alias_by_sub_trans(ph, transaction) : nullptr;
}

void take_remote_tag(alias& account, const osip_message_t& answer)
{
    if (const std::string_view tag = tag_of(answer.to); !tag.empty())
        account.s_sub_remote_tag = tag;
}

} // namespace

void group_subscriber(group& grp)
{
    log_checkpoint();
    for (alias& account : grp.alias_list)
        alias_subscriber(account);
}

void alias_subscriber(alias& account)
{
    subscribe_after(account, first_subscribe_delay);
}

timer_result alias_subscriber_timer(alias& account)
{
    log_checkpoint();
    if (!alias_check_registered(account))
        subscribe_after(account, unregistered_poll_interval);
    else if (message_ptr request = build_subscribe_msg(account, "message-summary"))
        account.sub_trans = phone_send_request(phone_of(account), std::move(request));
    else
        log_info("build subcriber message error!");
    return timer_result::done;
}

void subscribe_accepted(phone& ph, osip_transaction_t& transaction, const osip_message_t& answer)
{
    alias* account = subscriber_of(ph, transaction);
    if (!account)
        return;
    take_remote_tag(*account, answer);
    if (const auto lifetime = get_expires_in_response(ph, answer, account->i_sub_expires))
        account->i_sub_expires = *lifetime;
    account->i_sub_fail = 0;
    const seconds lifetime =
        account->i_sub_expires > 0s ? account->i_sub_expires : default_subscribe_expiry;
    subscribe_after(*account, milliseconds(lifetime) / 2);
    phone_trans_release(ph, transaction);
}

void subscribe_refused(phone& ph, osip_transaction_t& transaction, const osip_message_t& answer)
{
    alias* account = subscriber_of(ph, transaction);
    if (!account)
        return;
    // A server that has forgotten the subscription would refuse its tag for ever.
    if (answer.status_code == 481)
        account->s_sub_remote_tag.clear();
    else
        take_remote_tag(*account, answer);
}

void subscribe_ended(phone& ph, osip_transaction_t& transaction)
{
    alias* account = subscriber_of(ph, transaction);
    if (!account)
        return;
    if (const int status = final_status(transaction); status == 403 || status == 405) {
        account->i_sub_fail = 0;
        ktimer_reset(timers_of(*account), alias_subscriber_timer, *account);
        return;
    }
    account->i_sub_fail = std::min(account->i_sub_fail + 1, max_failures);
    const milliseconds wait = account->i_sub_fail < max_failures
                                  ? milliseconds(account->i_sub_fail * failure_step)
                                  : wait_after_max_failures;
    log_info("l_timeout=%d", wait.count());
    subscribe_after(*account, wait);
}

} // namespace pvx::dolcan
