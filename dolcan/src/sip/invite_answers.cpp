#include "sip/invite_answers.h"

#include "kernel/log.h"
#include "model/lookup.h"
#include "sip/answers.h"
#include "sip/call_builders.h"
#include "sip/call_ending.h"
#include "sip/call_messages.h"
#include "sip/call_placing.h"
#include "sip/call_requests.h"
#include "sip/line_sdp.h"
#include "sip/media.h"
#include "sip/message_forms.h"
#include "sip/numbers.h"
#include "sip/peer_details.h"
#include "sip/registration.h"
#include "sip/resend.h"
#include "sip/routing.h"
#include "sip/sdp_readers.h"
#include "sip/transfer.h"
#include "sipstack/body_parts.h"
#include "sipstack/message.h"

namespace pvx::dolcan {
namespace {

constexpr int max_auth_repeats = 5;
constexpr int max_redirects = 5;

/// The call that waits for this transaction's answer, wherever it is.
call* call_of(const phone& ph, const osip_transaction_t& transaction)
{
    for (call* c : phone_calls(ph)) {
        if (c->inv_trans == &transaction || c->reinv_trans == &transaction)
            return c;
    }
    return nullptr;
}

ct_session* session_of(call& c)
{
    return phone_search_ct_session_by_call(phone_of(c), c);
}

/// Makes the call's dialog from the answer, or brings its route and target up to date.
bool take_dialog(call& c, osip_message_t& answer)
{
    if (!c.dialog) {
        log_info("init dialog!");
        osip_dialog_init_as_uac(out(c.dialog), &answer);
    }
    if (!c.dialog) {
        log_info("dialog init failed");
        return false;
    }
    osip_dialog_update_route_set_as_uac(c.dialog.get(), &answer);
    if (MSG_IS_STATUS_2XX(&answer)) {
        log_info("update tag!");
        sipmsg_dialog_update_tag_as_uac(*c.dialog, answer);
    }
    return true;
}

/// The description in a 200, whatever type the peer has given it: of a body in parts the part that
/// says it is one, else the first.
sdp_ptr description_in(const osip_message_t& answer)
{
    const message_body parts = message_body_of(answer);
    const auto described = description_of(parts).content;
    const auto body = described ? described : body_first_part(parts);
    if (!body) {
        log_info("no body");
        return nullptr;
    }
    log_info("body:\n%s", *body);
    sdp_ptr sdp = sdp_parse(*body);
    if (!sdp)
        log_info("parse sdp message error!");
    return sdp;
}

void call_progresses(call& c, osip_message_t& answer)
{
    const message_body body = message_body_of(answer);
    if (!body_first_part(body) && !description_of(body).content) {
        if (answer.status_code != SIP_RINGING)
            log_info("no body in message!");
        else if (take_dialog(c, answer))
            line_raise(line_of(c), line_event::lne_remote_ringing);
        return;
    }
    sdp_body early = get_sdp(body);
    if (early.broken)
        log_info("sdp error!");
    if (!early.sdp || !take_dialog(c, answer))
        return;
    c.early_cseq = c.dialog->local_cseq;
    const auto taken = call_choose_line(c, *early.sdp);
    call_keep_remote_sdp(c, std::move(early.sdp), taken);
    line_raise(line_of(c), line_event::lne_remote_in_prog);
}

// Success.

/// False when the answer brings no description that takes our voice: our INVITE carried the
/// offer, so the call would have none.
bool call_answered(call& c, osip_message_t& answer)
{
    if (!take_dialog(c, answer))
        return true; // nothing to acknowledge it in
    sdp_ptr sdp = description_in(answer);
    const auto taken = sdp ? call_choose_line(c, *sdp) : std::nullopt;
    if (!taken || taken->kind != media_kind::voice)
        return false;
    call_keep_remote_sdp(c, std::move(sdp), taken);
    const auto voice = call_remote_line(c);
    if (ct_session* session = session_of(c)) {
        ct_session_raise(*session, ct_event::second_call_answered);
        return true;
    }

    get_remote_party_outband_dtmf_type(answer, c);
    log_info("%s:%s", sdp_address(*voice), phone_of(c).public_addr);

    // The line's handler sends the ACK. Where it cannot wait on hold, the call is connected, and
    // the voice follows when the peer resumes.
    line& ln = line_of(c);
    if (!sdp_is_hold(*voice) || !line_raise(ln, line_event::lne_held))
        line_raise(ln, line_event::lne_remote_answer);
    return true;
}

/// The answer to a resuming re-INVITE may name a new place for the voice.
void follow_moved_voice(phone& ph, call& c, sdp_ptr answer, const media_choice& taken)
{
    const auto moved = sdp_line_at(*answer, taken.index);
    const auto was = call_remote_line(c, media_kind::voice);
    if (!moved || !was || sdp_is_hold(*moved))
        return;
    if (sdp_address(*moved) == sdp_address(*was) && sdp_port(*moved) == sdp_port(*was))
        return;
    call_keep_remote_sdp(c, std::move(answer), taken);
    phone_disable_media(ph, c);
    phone_init_media(ph, c, sdp_side::remote, channel_start::keep_off);
    phone_restore_media(ph, c);
}

/// Fax was refused, so the call goes on with voice.
void return_to_voice(phone& ph, call& c)
{
    c.t38 = false;
    if (sdp_ptr voice = line_create_sdp_with_call(c))
        c.local_sdp = std::move(voice);
    phone_restore_media(ph, c);
}

/// False when the answer refuses every line of our voice, which leaves the call nothing to carry.
bool reinvite_accepted(phone& ph, call& c, const osip_message_t& answer)
{
    log_info("200 response for re-INVITE");
    dialog_update_remote_target(*c.dialog, answer); // where the ACK goes too
    phone_ack(ph, c);
    sdp_ptr sdp = description_in(answer);
    const auto taken = sdp ? call_choose_line(c, *sdp) : std::nullopt;
    const media_kind offered = c.t38 ? media_kind::fax : media_kind::voice;
    const bool refused = !taken || taken->kind != offered;
    if (offered == media_kind::voice) {
        if (sdp && refused)
            return false;
        if (sdp)
            follow_moved_voice(ph, c, std::move(sdp), *taken);
    } else if (refused) { // a 200 can refuse the fax as well
        return_to_voice(ph, c);
    } else {
        call_keep_remote_sdp(c, std::move(sdp), taken);
        phone_switch_to_t38(ph, c, t38_role::called);
    }
    return true;
}

/// For a re-INVITE that a later one, or the call's end, has overtaken.
void acknowledge_overtaken(phone& ph, const osip_message_t& reinvite)
{
    const message_ptr ack = message_clone(reinvite);
    if (!ack)
        return;
    osip_assign(ack->sip_method, "ACK");
    osip_assign(ack->cseq->method, "ACK");
    while (osip_body_t* offer = osip_items<osip_body_t>(ack->bodies).first()) {
        osip_list_remove(&ack->bodies, 0);
        osip_body_free(offer);
    }
    set_body(*ack, {}, {});
    phone_send_ack(ph, *ack);
}

/// The call that our INVITE placed, while it lasts; whichever fork answers it names that INVITE.
call* call_placed_by(const phone& ph, const osip_message_t& answer)
{
    for (call* c : phone_calls(ph)) {
        const osip_message_t* invite = c->invite.get();
        if (invite && call_id_of(*invite) == call_id_of(answer) &&
            tag_of(invite->from) == tag_of(answer.from) &&
            cseq_number_of(*invite) == cseq_number_of(answer))
            return c;
    }
    return nullptr;
}

/// Acknowledges a 2xx whose dialog we do not keep, and ends that dialog at once (RFC 3261,
/// 13.2.2.4): the peer would otherwise sit in a silent call. Its transaction, while there is one,
/// lends the ACK its Via.
void end_unwanted_dialog(phone& ph, osip_message_t& answer, osip_transaction_t* transaction,
                         const call* ours)
{
    alias* account =
        ours ? ours->alias : phone_search_alias_by_dial_digits(ph, get_username_from_msg(answer));
    const group* g = account ? &group_of(*account) : klist_first(ph.group_list);
    line* ln = ours ? &line_of(*ours) : g ? klist_first(g->line_list) : nullptr;
    if (!ln)
        return;
    call unwanted(*ln); // never the line's current call, so it leaves the line as it is
    call_set_account(unwanted, account,
                     ours      ? ours->contact
                     : account ? get_contact_from_msg(answer, *account)
                               : nullptr);
    if (ours && ours->proxy_authorization)
        osip_authorization_clone(ours->proxy_authorization.get(),
                                 out(unwanted.proxy_authorization));
    unwanted.inv_trans = transaction;
    if (!take_dialog(unwanted, answer))
        return;
    if (const message_ptr ack = build_ack_msg(ph, unwanted))
        phone_send_ack(ph, *ack);
    unwanted.inv_trans = nullptr;
    phone_hang_up(ph, unwanted);
}

// Failure.

void reinvite_failed(phone& ph, call& c, int status)
{
    c.reinv_trans = nullptr;
    if (session_of(c))
        return;

    // A 491 only says that the peer's own re-INVITE has crossed ours, and that one stands.
    if (status == SIP_NOT_ACCEPTABLE_HERE || status == SIP_REQUEST_PENDING) {
        if (c.t38)
            return_to_voice(ph, c);
        // While the user holds the call, our answer to the peer's holds it as well.
        if (status == SIP_NOT_ACCEPTABLE_HERE || !call_keeps_hold(c))
            line_raise(line_of(c), line_event::lne_invite_fail);
        return;
    }

    if (is_current_call(c)) {
        line_of(c).fail_status = status;
        return call_end_with(c, line_event::reinvite_fail);
    }

    // A call whose hold was refused can be taken back. One whose peer is gone cannot.
    if (status == SIP_REQUEST_TIME_OUT || status == SIP_CALL_TRANSACTION_DOES_NOT_EXIST) {
        phone_hang_up(ph, c);
        call_ended_by_peer(c);
    }
}

void invite_failed(phone& ph, call& c, const osip_transaction_t& transaction, int status)
{
    if (c.reinv_trans == &transaction)
        return reinvite_failed(ph, c, status);

    c.inv_trans = nullptr;
    c.over = true;
    if (ct_session* session = session_of(c))
        return ct_session_raise(*session, ct_event::second_call_failed);
    line_of(c).fail_status = status;
    phone_close_media(ph, c);
    call_end_with(c, line_event::lne_remote_busy);
}

bool repeat_with_credentials(phone& ph, call& c, osip_transaction_t& transaction,
                             const osip_message_t& challenge)
{
    if (c.auth_count >= max_auth_repeats)
        return false;
    if (!call_is_established(c)) { // the challenge has ended any early dialog
        c.dialog.reset();
        c.early_cseq = 0;
    }
    message_ptr invite = build_invite_msg_with_auth(c, *transaction.orig_request, challenge);
    if (!invite) {
        log_info("build invite msg error!");
        return false;
    }
    if (!call_send_invite(ph, c, std::move(invite)))
        return false;
    log_info("old trans(%p),new trans(%p)", &transaction,
             c.reinv_trans ? c.reinv_trans : c.inv_trans);
    ++c.auth_count;
    return true;
}

const osip_contact_t* first_contact(const osip_message_t& answer)
{
    const osip_contact_t* first = osip_items<osip_contact_t>(answer.contacts).first();
    return first && first->url ? first : nullptr;
}

bool follow_redirect(phone& ph, call& c, const osip_message_t& answer)
{
    const osip_contact_t* target = first_contact(answer);
    if (!target || call_is_established(c) || c.redirect_count >= max_redirects)
        return false;
    ++c.redirect_count;
    c.ct_number.clear(); // the dialled number no longer leads to this call
    const address_ptr destination =
        parse_destination(address_to_string(*target), c.alias ? c.alias->s_server : ph.registrar);
    return destination && call_place(ph, c, *destination);
}

void register_redirected(phone& ph, osip_transaction_t& transaction, const osip_message_t& answer)
{
    alias* account = phone_search_alias_by_transaction(ph, transaction);
    contact* number = account ? get_contact_from_msg(answer, *account) : nullptr;
    if (const osip_contact_t* target = first_contact(answer); target && number)
        alias_register_send(*account, uri_to_string(*target->url), *number);
}

} // namespace

void ict_status_1xx_received(phone& ph, osip_transaction_t& transaction, osip_message_t& answer)
{
    if (phone_send_waiting_cancel(ph, transaction))
        return;
    call* c = call_of(ph, transaction);
    if (!c)
        return log_info("something wrong!");
    if (c->reinv_trans == &transaction ||
        (answer.status_code != SIP_RINGING && answer.status_code != SIP_SESSION_PROGRESS))
        return;

    if (ct_session* session = session_of(*c); !session)
        call_progresses(*c, answer);
    else if (take_dialog(*c, answer))
        ct_session_raise(*session, ct_event::second_call_ringing);
}

void ict_status_2xx_received(phone& ph, osip_transaction_t& transaction, osip_message_t& answer)
{
    if (answer.status_code != SIP_OK)
        return;
    call* c = call_of(ph, transaction);
    if (!c && tag_of(transaction.orig_request->to).empty()) {
        // The peer answered while our CANCEL was on its way.
        log_info("something very wrong!");
        end_unwanted_dialog(ph, answer, &transaction, nullptr);
    } else if (!c) {
        acknowledge_overtaken(ph, *transaction.orig_request);
    } else if (c->reinv_trans == &transaction) {
        if (!reinvite_accepted(ph, *c, answer))
            call_end_without_voice(*c);
    } else if (!call_answered(*c, answer)) {
        phone_hang_up(ph, *c); // acknowledged, and ended
        invite_failed(ph, *c, transaction, SIP_NOT_ACCEPTABLE_HERE);
    }
}

void ict_status_2xx_received_late(phone& ph, osip_message_t& answer)
{
    const call* ours = call_placed_by(ph, answer);
    if (ours ? call_matches_response(*ours, answer) : !rerecv_acknowledged_invite(ph, answer))
        return; // the dialog that we keep, or none of ours
    log_info("another fork has answered");
    end_unwanted_dialog(ph, answer, nullptr, ours);
}

void ict_status_3xx_received(phone& ph, osip_transaction_t& transaction, osip_message_t& answer)
{
    const bool moved = answer.status_code == SIP_MOVED_TEMPORARILY;
    if (cseq_method_of(answer) == "REGISTER" && (moved || answer.status_code == SIP_USE_PROXY))
        return register_redirected(ph, transaction, answer);

    call* c = call_of(ph, transaction);
    if (c && !(moved && follow_redirect(ph, *c, answer)))
        invite_failed(ph, *c, transaction, answer.status_code);
}

void ict_status_4xx_received(phone& ph, osip_transaction_t& transaction, osip_message_t& answer)
{
    const bool challenged = is_challenge(answer.status_code);
    call* c = call_of(ph, transaction);
    if (c && !(challenged && repeat_with_credentials(ph, *c, transaction, answer)))
        invite_failed(ph, *c, transaction, answer.status_code);
}

void ict_status_err_received(phone& ph, osip_transaction_t& transaction, osip_message_t& answer)
{
    if (call* c = call_of(ph, transaction))
        invite_failed(ph, *c, transaction, answer.status_code);
}

void ict_ended(phone& ph, osip_transaction_t& transaction)
{
    call* c = call_of(ph, transaction);
    if (!c)
        return;
    if (c->reinv_trans == &transaction)
        reinvite_failed(ph, *c, SIP_REQUEST_TIME_OUT);
    else if (ct_session* session = session_of(*c); session && session->transferee)
        ct_session_raise(*session, ct_event::second_call_failed);
}

} // namespace pvx::dolcan
