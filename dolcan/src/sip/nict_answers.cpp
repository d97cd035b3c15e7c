#include "sip/nict_answers.h"

#include "kernel/log.h"
#include "model/lookup.h"
#include "sip/answers.h"
#include "sip/call_builders.h"
#include "sip/register_answers.h"
#include "sip/subscription.h"
#include "sip/transfer.h"
#include "sipstack/message.h"

namespace pvx::dolcan {
namespace {

/// Ours, whatever the CSeq of an answer may claim.
std::string_view method_of(const osip_transaction_t& transaction)
{
    return text_of(transaction.cseq->method);
}

enum class refer_outcome { accepted, failed };

/// Servers of RFC 3265 answer 202, which RFC 6665 tells a subscriber to take as 200.
bool is_subscription_accepted(int status)
{
    return status == SIP_OK || status == SIP_ACCEPTED;
}

/// The dialog is taken from our request, since a failure may bring no answer to take it from.
void refer_ended(phone& ph, osip_message_t& refer, refer_outcome outcome)
{
    const bool accepted = outcome == refer_outcome::accepted;
    if (ct_session* session = phone_search_ct_session_by_dialog_uac(ph, refer)) {
        if (session->transferee || !session->first_call ||
            !call_matches_response(*session->first_call, refer))
            return;
        if (accepted)
            log_info("refer successful!");
        else
            log_info("refer failed!");
        ct_session_raise(*session, accepted ? ct_event::refer_accepted : ct_event::refer_refused);
        return;
    }
    log_info("no transfer session found for refer response!");
    const call* c = phone_search_call_by_dialog_uac(ph, refer);
    if (!c)
        log_info("no call found for refer response!");
    else if (!is_current_call(*c))
        log_info("not current call!");
    else
        line_raise(line_of(*c), accepted ? line_event::lne_success : line_event::lne_fail);
}

/// Once only: the repeated BYE has credentials.
void bye_challenged(phone& ph, osip_transaction_t& transaction, const osip_message_t& challenge)
{
    const osip_message_t& bye = *transaction.orig_request;
    if (osip_list_size(&bye.authorizations) > 0 || osip_list_size(&bye.proxy_authorizations) > 0)
        return;

    // An account remembers only its latest BYE, and a conference ends with two.
    alias* account = phone_search_alias_by_bye_transaction(ph, transaction);
    if (account)
        account->bye_trans = nullptr;
    else
        account = phone_search_alias_by_dial_digits(ph, user_of(bye.from));
    if (account)
        build_bye_msg_with_auth(bye, challenge, *account);
}

} // namespace

void nict_status_2xx_received(phone& ph, osip_transaction_t& transaction, osip_message_t& answer)
{
    const std::string_view method = method_of(transaction);
    if (method == "REGISTER" && answer.status_code == 200) {
        register_accepted(ph, transaction, answer);
    } else if (method == "SUBSCRIBE" && is_subscription_accepted(answer.status_code)) {
        subscribe_accepted(ph, transaction, answer);
    } else if (method == "REFER") {
        refer_ended(ph, *transaction.orig_request, refer_outcome::accepted);
    } else if (method == "BYE") {
        if (alias* account = phone_search_alias_by_bye_transaction(ph, transaction))
            account->bye_trans = nullptr;
    }
}

void nict_status_4xx_received(phone& ph, osip_transaction_t& transaction, osip_message_t& answer)
{
    const std::string_view method = method_of(transaction);
    if (method == "REGISTER")
        register_refused(ph, transaction, answer);
    else if (method == "SUBSCRIBE")
        subscribe_refused(ph, transaction, answer);
    else if (method == "REFER")
        refer_ended(ph, *transaction.orig_request, refer_outcome::failed);
    else if (method == "BYE" && is_challenge(answer.status_code))
        bye_challenged(ph, transaction, answer);
}

void nict_status_err_received(phone& ph, osip_transaction_t& transaction, osip_message_t& answer)
{
    const std::string_view method = method_of(transaction);
    if (method == "REGISTER")
        register_refused(ph, transaction, answer);
    else if (method == "REFER")
        refer_ended(ph, *transaction.orig_request, refer_outcome::failed);
}

void nict_ended(phone& ph, osip_transaction_t& transaction)
{
    const std::string_view method = method_of(transaction);
    const int status = final_status(transaction);
    if (method == "REGISTER")
        register_ended(ph, transaction);
    else if (method == "SUBSCRIBE")
        subscribe_ended(ph, transaction);
    else if (method == "REFER" && (status == 0 || status / 100 == 3)) // no handler has seen it
        refer_ended(ph, *transaction.orig_request, refer_outcome::failed);
}

} // namespace pvx::dolcan
