#include "sip/incoming_reinvite.h"

#include "kernel/log.h"
#include "model/lookup.h"
#include "model/ui_messages.h"
#include "sip/call_ending.h"
#include "sip/call_messages.h"
#include "sip/line_sdp.h"
#include "sip/media.h"
#include "sip/peer_details.h"
#include "sip/resend.h"
#include "sip/routing.h"
#include "sip/sdp_readers.h"
#include "sipstack/message.h"

namespace pvx::dolcan {
namespace {

bool may_reinvite(const call& c, bool in_transfer)
{
    if (!in_transfer && !is_current_call(c) && line_of(c).cur_call) {
        log_info("can not reinvite pending call!");
        return false;
    }
    return call_is_established(c);
}

/// Fax offered alone to a line without T.38; the peer can still send it as sound.
bool is_unwanted_fax(const sdp_message_t& offer, const std::optional<media_choice>& taken)
{
    return !taken && sdp_fax_line(offer);
}

/// Makes our answer to the offer, or our own offer when there is none.
bool describe_media(call& c, const sdp_message_t* offer, const std::optional<media_choice>& taken)
{
    sdp_ptr ours = offer ? call_create_local_sdp(c, *offer, taken) : line_create_sdp_with_call(c);
    if (!ours) {
        log_info("create local sdp error!");
        return false;
    }
    c.local_sdp = std::move(ours);
    c.i_sdp_flag = offer != nullptr;
    return true;
}

/// Points the channel at the place that the offer names. Without an offer the ACK will bring it.
bool follow_offer(phone& ph, call& c, sdp_ptr offer, const std::optional<media_choice>& taken)
{
    call_keep_remote_sdp(c, std::move(offer), taken);
    if (!c.remote_sdp)
        return true;
    phone_disable_media(ph, c);
    if (!c.t38) {
        phone_init_media(ph, c, sdp_side::local, channel_start::keep_off);
        return true;
    }
    if (!phone_switch_to_t38(ph, c, t38_role::calling))
        return false;
    call_ui_cmd(c, "T38");
    return true;
}

/// What a re-INVITE that is no hold means in the line's state.
std::optional<line_event> event_for(line_state state)
{
    using enum line_state;
    switch (state) {
    case connected:
        return line_event::lne_refresh;
    case idle:
    case dial:
    case call_end:
    case holding:
    case held:
    case held_on_dialing:
    case held_on_remote_ringing:
        return line_event::lne_retrieve;
    default:
        log_info("nm_state=%d", state);
        return std::nullopt;
    }
}

/// A call that we hold becomes the current one, provided that the line has a state for that. While
/// the user holds it on purpose, the far end cannot take it back.
void tell_line(call& c, line_event event)
{
    line& ln = line_of(c);
    if (!is_current_call(c)) {
        if (call_keeps_hold(c) || !line_takes(ln, event))
            return;
        log_info("have pending call");
        line_set_current_call(ln, line_take_call(c));
    }
    const bool had_dial_tone = ln.state == line_state::dial;
    if (line_raise(ln, event) && had_dial_tone)
        line_raise(ln, line_event::lne_refresh);
}

void refuse(phone& ph, call& c, osip_transaction_t& transaction, int status)
{
    reply(ph, transaction, status);
    if (is_current_call(c))
        line_raise(line_of(c), line_event::retrieve_fail);
}

/// Whether our 200 to the peer's re-INVITE describes our media. A server that tests the link with
/// an empty INVITE wants no offer back.
bool reinvite_answer_describes(const call& c)
{
    return c.i_sdp_flag || !settings.gi_link_test;
}

void accept(phone& ph, call& c, osip_transaction_t& transaction)
{
    message_ptr answer = reply_create(c, transaction, SIP_OK);
    if (answer && reinvite_answer_describes(c))
        set_sdp_body(*answer, c, c.local_sdp);
    c.answered =
        answered_invite{.cseq = cseq_number_of(*transaction.orig_request), .reinvite = true};
    reply_send(ph, transaction, std::move(answer));
    rerecv_keep_invite(ph, *transaction.orig_request);
}

} // namespace

void reinvite_process(phone& ph, call& c, osip_transaction_t& transaction, osip_message_t& invite,
                      const message_body& body)
{
    line& ln = line_of(c);
    const call_id id = c.id;
    // The peer may hold or move a call that a transfer has taken from the line. Its answer and its
    // channel follow as for any call, but the line's state is none of its business.
    const bool in_transfer = phone_search_ct_session_by_call(ph, c) != nullptr;

    // A hold that its own resume has overtaken would leave the call silent (RFC 3261, 12.2.2).
    if (cseq_number_of(invite) < c.peer_reinvite_cseq) {
        reply(ph, transaction, SIP_INTERNAL_SERVER_ERROR);
        return;
    }
    c.peer_reinvite_cseq = cseq_number_of(invite);
    dialog_update_remote_target(*c.dialog, invite);

    get_remote_party_outband_dtmf_type(invite, c);
    if (!may_reinvite(c, in_transfer)) {
        reply(ph, transaction, SIP_FORBIDDEN);
        return;
    }
    sdp_body offer = get_sdp(body);
    if (offer.broken)
        return refuse(ph, c, transaction, SIP_BAD_REQUEST);
    const auto taken = offer.sdp ? call_choose_line(c, *offer.sdp) : std::nullopt;
    if (offer.sdp && is_unwanted_fax(*offer.sdp, taken)) {
        reply(ph, transaction, SIP_NOT_ACCEPTABLE_HERE);
        return;
    }

    reply_send(ph, transaction, reply_create(c, transaction, SIP_TRYING));
    get_p_asserted_identity(invite, c);
    if (!describe_media(c, offer.sdp.get(), taken)) {
        const int status = call_sdp_refusal(c, offer.sdp.get());
        // An offer that we cannot take leaves the call as it was (RFC 3261, 14.2).
        if (status != SIP_NOT_ACCEPTABLE_HERE)
            return refuse(ph, c, transaction, status);
        reply(ph, transaction, status);
        return;
    }

    const auto offered = offer.sdp && taken ? sdp_line_at(*offer.sdp, taken->index) : std::nullopt;
    if (offered && sdp_is_hold(*offered)) {
        log_info("SDP has hold message");
        accept(ph, c, transaction);
        if (!in_transfer)
            tell_line(c, line_event::lne_held);
        return;
    }

    if (!follow_offer(ph, c, std::move(offer.sdp), taken))
        return refuse(ph, c, transaction, c.session ? SIP_FORBIDDEN : SIP_INTERNAL_SERVER_ERROR);
    accept(ph, c, transaction);
    if (in_transfer) {
        phone_disable_media(ph, c); // until the line has it back
        return;
    }
    if (const auto event = event_for(ln.state))
        tell_line(c, *event);
    if (call* kept = line_find_call(ln, id))
        phone_restore_media(ph, *kept);
}

bool transport_process_ack(phone& ph, osip_message_t& ack)
{
    log_info("transport process ack");
    call* c = phone_search_call_by_dialog_uas(ph, ack);
    if (!c) {
        log_info("can't find call!");
        return false;
    }
    const line_state state = line_of(*c).state;
    log_info("line state is %d", state);
    const bool of_reinvite =
        c->answered == answered_invite{.cseq = cseq_number_of(ack), .reinvite = true};

    if (c->i_sdp_flag) {
        if (ph.stun_server.empty() || state == line_state::held)
            return false;
        phone_start_answered_media(ph, *c);
    } else if (of_reinvite && !reinvite_answer_describes(*c)) {
        return false; // we offered nothing, so there is nothing to answer
    } else {
        // Our 200 carried the offer, and the ACK must answer it (RFC 3264, 4): without an answer
        // that takes our voice, the call would carry none.
        sdp_ptr answer = get_sdp(message_body_of(ack)).sdp;
        const auto taken = answer ? call_choose_line(*c, *answer) : std::nullopt;
        if (!taken || taken->kind != media_kind::voice) {
            if (!answer)
                log_info("no sdp in message for ack!");
            call_end_without_voice(*c);
            return true;
        }
        call_keep_remote_sdp(*c, std::move(answer), taken);
        phone_init_media(ph, *c, sdp_side::remote);
    }

    // The user may have held the call, or not have picked it up again yet.
    if (state != line_state::connected || !is_current_call(*c))
        phone_restore_media(ph, *c);
    return true;
}

} // namespace pvx::dolcan
