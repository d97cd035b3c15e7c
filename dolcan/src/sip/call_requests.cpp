#include "sip/call_requests.h"

#include "common/console.h"
#include "kernel/log.h"
#include "sip/call_builders.h"
#include "sip/call_messages.h"
#include "sip/call_placing.h"
#include "sip/line_sdp.h"
#include "sip/media.h"
#include "sip/resend.h"
#include "sip/routing.h"
#include "sip/transactions.h"
#include "sip/transfer.h"
#include "sipstack/message.h"

#include <algorithm>

namespace pvx::dolcan {
namespace {

alias* account_of(const call& c)
{
    const line& ln = line_of(c);
    if (c.alias)
        return c.alias;
    return ln.cur_alias ? ln.cur_alias : get_registered_alias(group_of(ln));
}

/// A waiting or held call may run on another account than the one the line has used since.
void follow_account(const call& c)
{
    if (c.alias && is_current_call(c))
        line_of(c).cur_alias = c.alias;
}

bool switch_media(phone& ph, call& c, reinvite_mode mode)
{
    switch (mode) {
    case reinvite_mode::hold:
    case reinvite_mode::t38:
        log_info("%s", mode == reinvite_mode::hold ? "hold!!" : "T38!!");
        if (phone_disable_media(ph, c))
            return true;
        log_info("disable media error!");
        return false;
    case reinvite_mode::retrieve:
        log_info("retrieve!!");
        if (phone_enable_media(ph, c))
            return true;
        break;
    case reinvite_mode::conference:
        log_info("conference!!");
        if (phone_enable_media_conf(ph, c))
            return true;
        break;
    }
    log_info("enable media error!");
    return false;
}

bool set_offer(osip_message_t& reinvite, call& c, reinvite_mode mode)
{
    if (mode == reinvite_mode::hold)
        return c.local_sdp && set_sdp_body(reinvite, c, line_create_hold_sdp(*c.local_sdp));
    if (mode == reinvite_mode::t38) {
        sdp_ptr fax = call_create_t38_sdp(c);
        if (!fax)
            return false;
        c.local_sdp = std::move(fax);
    } else if (c.local_sdp) {
        line_resume_sdp(*c.local_sdp);
    }
    return set_sdp_body(reinvite, c, c.local_sdp);
}

bool was_accepted(const osip_transaction_t* transaction)
{
    return transaction && transaction->ctx_type == ICT && transaction->last_response &&
           MSG_IS_STATUS_2XX(transaction->last_response);
}

bool send_cancel(phone& ph, const osip_transaction_t& invite)
{
    message_ptr cancel = build_cancel_msg(ph, invite);
    if (!cancel) {
        log_info("build cancel message error!");
        return false;
    }
    return phone_send_request(ph, std::move(cancel)) != nullptr;
}

/// A CANCEL that overtook its INVITE would find nothing to cancel, and the INVITE would ring with
/// nobody there (RFC 3261, 9.1). So until an answer shows that the INVITE has arrived, the CANCEL
/// waits for one; a 200 that comes first is ended with a BYE, and silence ends the INVITE itself.
bool cancel_invite(phone& ph, call& c)
{
    if (!c.inv_trans) {
        log_info("invite transaction is null!");
        return false;
    }
    if (c.inv_trans->last_response)
        return send_cancel(ph, *c.inv_trans);
    ph.cancel_list.push_back(c.inv_trans);
    return true;
}

bool send_bye(phone& ph, call& c)
{
    phone_ack(ph, c); // a 200 that could not be used still needs its ACK
    message_ptr bye = build_bye_msg(ph, c);
    if (!bye) {
        log_info("build bye msg error!");
        return false;
    }
    osip_transaction_t* transaction = phone_send_request(ph, std::move(bye));
    if (alias* account = account_of(c); account && transaction)
        account->bye_trans = transaction;
    return transaction != nullptr;
}

} // namespace

bool phone_reinvite(phone& ph, call& c, reinvite_mode mode)
{
    alias* account = account_of(c);
    message_ptr reinvite =
        account && call_is_established(c) ? build_reinvite_msg(ph, c, *account) : nullptr;
    if (!reinvite) {
        log_info("build reinvite message error!");
        return false;
    }
    if (!switch_media(ph, c, mode) || !set_offer(*reinvite, c, mode))
        return false;
    follow_account(c);
    c.auth_count = 0;
    return call_send_invite(ph, c, std::move(reinvite));
}

bool phone_connect(phone& ph, call& c)
{
    print("i_sdp_flag: %d phone_connect()\n", c.i_sdp_flag);
    if (!call_awaits_our_answer(c))
        return false;
    follow_account(c);

    // Without an offer, and behind a NAT, the voice waits for the ACK.
    if (c.i_sdp_flag && ph.stun_server.empty())
        phone_start_answered_media(ph, c);

    osip_transaction_t& transaction = *c.inv_trans;
    message_ptr answer = reply_create(c, transaction, SIP_OK);
    if (!answer)
        return false;
    set_sdp_body(*answer, c, c.local_sdp);
    c.answered = answered_invite{.cseq = cseq_number_of(*transaction.orig_request)};
    osip_dialog_set_state(c.dialog.get(), DIALOG_CONFIRMED);
    rerecv_keep_invite(ph, *transaction.orig_request);
    return reply_send(ph, transaction, std::move(answer));
}

void phone_unanswer(phone& ph, call& c, int status)
{
    if (!call_awaits_our_answer(c))
        return;
    reply_send(ph, *c.inv_trans, reply_create(c, *c.inv_trans, status));
    if (status >= SIP_OK) {
        c.inv_trans = nullptr;
        c.over = true;
    }
}

bool phone_send_ack(phone& ph, osip_message_t& ack)
{
    const auto destination = sipmsg_get_destination(ack);
    return !destination || rerecv_send_ack(ph, ack, *destination);
}

bool phone_ack(phone& ph, call& c)
{
    osip_transaction_t*& transaction = c.reinv_trans ? c.reinv_trans : c.inv_trans;
    if (!was_accepted(transaction))
        return true;
    const message_ptr ack = build_ack_msg(ph, c);
    transaction = nullptr;
    if (!ack) {
        log_info("build ack message error!");
        return false;
    }
    return phone_send_ack(ph, *ack);
}

bool phone_hang_up(phone& ph, call& c)
{
    if (std::exchange(c.over, true))
        return true;
    ct_session_referrer_gone(c);
    if (call_is_established(c))
        return send_bye(ph, c);
    if (!call_awaits_our_answer(c))
        return cancel_invite(ph, c);
    phone_unanswer(ph, c, SIP_BUSY_HERE);
    return true;
}

bool phone_bye(phone& ph, std::unique_ptr<call> c)
{
    return c && phone_hang_up(ph, *c);
}

bool phone_cancel(phone& ph, std::unique_ptr<call> c)
{
    return phone_bye(ph, std::move(c));
}

bool phone_send_waiting_cancel(phone& ph, const osip_transaction_t& invite)
{
    const auto waiting = std::ranges::find(ph.cancel_list, &invite);
    if (waiting == ph.cancel_list.end())
        return false;
    ph.cancel_list.erase(waiting);
    send_cancel(ph, invite);
    return true;
}

std::string call_replaces_text(const call& c)
{
    if (!c.dialog)
        return {};
    return format("%s;to-tag=%s;from-tag=%s", c.dialog->call_id, c.dialog->remote_tag,
                  c.dialog->local_tag);
}

bool phone_refer(phone& ph, call& c, std::string_view target, std::string_view replaces,
                 std::string_view server)
{
    // The marks that the user interface puts before a number are about calls of our own.
    std::string number(target.substr(target.starts_with('_') ? 1 : 0));
    if (settings.gi_mul_svr || settings.gi_mul_num)
        take_selection_prefix(number);
    const alias* account = account_of(c);
    const address_ptr refer_to = parse_destination(number, account ? account->s_proxy : ph.proxy);
    if (!refer_to)
        return false;
    log_info("url=%s", uri_to_string(*refer_to->url));

    message_ptr refer =
        call_is_established(c) ? build_refer_msg(ph, c, *refer_to, replaces, server) : nullptr;
    if (!refer) {
        log_info("build refer message error!");
        return false;
    }
    return phone_send_request(ph, std::move(refer)) != nullptr;
}

} // namespace pvx::dolcan
