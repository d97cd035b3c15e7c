#include "sip/incoming_invite.h"

#include "kernel/log.h"
#include "model/lookup.h"
#include "model/ui_messages.h"
#include "sip/call_messages.h"
#include "sip/call_requests.h"
#include "sip/incoming_reinvite.h"
#include "sip/line_sdp.h"
#include "sip/media.h"
#include "sip/message_forms.h"
#include "sip/numbers.h"
#include "sip/peer_details.h"
#include "sip/response_builders.h"
#include "sip/sdp_readers.h"

namespace pvx::dolcan {
namespace {

/// The status to refuse the INVITE with; nothing when it needs no further answer.
using refusal = std::optional<int>;

constexpr int mode_without_call_waiting = 5;

/// A new INVITE, and what is known so far about where it goes.
struct arrival {
    phone& ph;
    osip_transaction_t& transaction;
    osip_message_t& invite;
    const message_body& offer; // the INVITE's body, split

    alias* account = nullptr; // owns the called number; a call by address may have none
    group* grp = nullptr;
    line* ln = nullptr;
    call* replaced = nullptr;
    bool must_wait = false;
};

// Where the call goes.

refusal find_group(arrival& in)
{
    const std::string_view user = request_user(in.invite);
    if (!tag_of(in.invite.to).empty()) { // and no call has the dialog that it names
        log_info("bad invite message!");
        return SIP_CALL_TRANSACTION_DOES_NOT_EXIST;
    }
    if (user.empty()) {
        log_info("user name not found!");
        return SIP_BAD_REQUEST;
    }
    in.account = phone_search_alias_by_dial_digits(in.ph, user);
    if (in.account)
        in.grp = &group_of(*in.account);
    else if (settings.gi_p2p != p2p_mode::off)
        in.grp = klist_first(in.ph.group_list);
    if (!in.grp || in.grp->line_list.empty()) {
        log_info("no group match the user name!");
        return SIP_NOT_FOUND;
    }
    return std::nullopt;
}

refusal find_idle_line(arrival& in)
{
    if (const auto port = find_param(in.invite.req_uri->url_params, "port")) {
        in.ln = match_idle_line_by_id(*in.grp, static_cast<int>(to_unsigned(*port)));
        return in.ln ? refusal() : SIP_FORBIDDEN;
    }
    if (settings.gi_default_line != 0)
        in.ln = match_idle_line_by_id(*in.grp, settings.gi_default_line);
    if (!in.ln)
        in.ln = line_search_idle(*in.grp);
    return std::nullopt;
}

/// The replacing call is answered without ringing, so it can only take over a call that the user
/// has answered or placed: whoever makes the phone ring knows that dialog's tags.
refusal find_replaced_call(arrival& in)
{
    const auto replaces = find_header(in.invite, "Replaces");
    if (!replaces)
        return std::nullopt;
    call* named = group_search_call_by_replaces(*in.grp, *replaces);
    if (!named) {
        // Whoever sent it meant to take over a call, not to start one (RFC 3891 3).
        return phone_has_replaced_dialog(in.ph, *replaces) ? refusal()
                                                           : SIP_CALL_TRANSACTION_DOES_NOT_EXIST;
    }
    log_info("call exist!");
    if (!is_current_call(*named))
        return SIP_BUSY_HERE;
    if (call_is_established(*named)) {
        in.replaced = named;
        in.ln = &line_of(*named);
    }
    return std::nullopt;
}

bool is_forwarded(const arrival& in)
{
    if (!in.account || !alias_forwards(*in.account) || in.replaced)
        return false;
    const forwarding type = in.account->i_forward_type;
    if (type == forwarding::always) {
        log_info("unconditional forward!");
        return true;
    }
    if (in.ln || (type != forwarding::busy && type != forwarding::busy_or_no_answer))
        return false;
    log_info(" busy forward!");
    return true;
}

refusal find_line_when_none_is_idle(arrival& in)
{
    if (settings.gi_p2p != p2p_mode::off)
        in.ln = line_search_error_idle(*in.grp);
    if (in.ln)
        return std::nullopt;

    log_info("all lines are busy!");
    if (settings.gi_omode == mode_without_call_waiting) {
        log_info("operation mode 5 do not support call wait!");
        return SIP_BUSY_HERE;
    }
    if (!(in.account ? in.account->i_call_wait : settings.gi_is_waiting)) {
        log_info("no call waiting send busy!");
        return SIP_BUSY_HERE;
    }
    in.ln = line_search_min_pending(*in.grp);
    in.must_wait = true;
    return std::nullopt;
}

// Setting it up.

std::unique_ptr<call> create_call(const arrival& in)
{
    auto c = std::make_unique<call>(*in.ln);
    get_vos_key(in.invite, *c);
    get_remote_party_id(in.invite, *c);
    get_p_asserted_identity(in.invite, *c);
    get_remote_party_outband_dtmf_type(in.invite, *c);
    if (alias* account = in.account ? in.account : klist_first(in.grp->alias_list))
        call_set_account(*c, account,
                         &get_contact_by_dial_digits(*account, request_user(in.invite)));
    return c;
}

bool open_media(const phone& ph, call& c)
{
    ipv4_endpoint local = ph.local_addr;
    const auto theirs = call_remote_line(c);
    if (theirs && sdp_address(*theirs) == get_client_ip(ph.public_addr)) {
        log_info("Is is local address");
        local.address = ipv4_any;
    }
    return call_open_media(c, local);
}

/// Makes our answer to the INVITE's offer, or our offer when it has none.
refusal describe_media(const arrival& in, call& c)
{
    sdp_body offer = get_sdp(in.offer);
    if (offer.broken)
        return SIP_BAD_REQUEST;
    const auto taken = offer.sdp ? call_choose_line(c, *offer.sdp) : std::nullopt;
    call_keep_remote_sdp(c, std::move(offer.sdp), taken);
    c.i_sdp_flag = c.remote_sdp != nullptr;
    if (!open_media(in.ph, c)) {
        log_info("open media error!");
        return SIP_INTERNAL_SERVER_ERROR;
    }

    if (c.remote_sdp) {
        log_info("INVITE have SDP");
        const auto theirs = call_remote_line(c, media_kind::voice);
        const auto voice = theirs ? get_voice_fmt_from_sdp(*theirs) : std::nullopt;
        if (const auto events =
                voice ? get_sdp_payload_type(*theirs, voice->clock_rate) : std::nullopt)
            c.dtmf_pt = *events;
        c.local_sdp = call_create_local_sdp(c, *c.remote_sdp, taken);
    } else {
        log_info("INVITE non SDP");
        c.local_sdp = line_create_sdp_with_call(c);
    }
    if (!c.local_sdp) {
        log_info("create local sdp error!");
        return call_sdp_refusal(c, c.remote_sdp.get());
    }
    return std::nullopt;
}

bool open_dialog(const arrival& in, call& c)
{
    message_ptr trying = reply_create(c, in.transaction, SIP_TRYING);
    if (!trying)
        return false;
    osip_dialog_init_as_uas(out(c.dialog), &in.invite, trying.get());
    if (!c.dialog) {
        log_info("dialog init error!");
        return false;
    }
    osip_dialog_update_route_set_as_uas(c.dialog.get(), &in.invite);
    c.dialog->local_cseq = -1; // we have sent no request yet; the library copies the peer's number
    c.inv_trans = &in.transaction;
    return reply_send(in.ph, in.transaction, std::move(trying));
}

bool report_ringing(const arrival& in, call& c)
{
    const bool early = settings.gi_early_media;
    message_ptr ringing =
        reply_create(c, in.transaction, early ? SIP_SESSION_PROGRESS : SIP_RINGING);

    // A caller who has to wait must not overhear the conversation that keeps the line busy.
    if (ringing && early && set_sdp_body(*ringing, c, c.local_sdp))
        phone_init_media(in.ph, c, sdp_side::local,
                         in.must_wait ? channel_start::keep_off : channel_start::on);
    return reply_send(in.ph, in.transaction, std::move(ringing));
}

// Handing it to the line.

void take_account(line& ln, const call& c)
{
    if (!c.alias)
        return;
    ln.cur_alias = c.alias;
    c.alias->cur_contact = c.contact;
}

void replace_call(const arrival& in, std::unique_ptr<call> fresh)
{
    line& ln = *in.ln;
    call& c = *fresh;
    const call_id id = c.id;
    phone_bye(in.ph, line_replace_call(*in.replaced, std::move(fresh)));
    take_account(ln, c);
    phone_connect(in.ph, c);
    c.start = time_of_day();

    // Many a transferor holds the call before having it replaced.
    if (ln.state != line_state::connected)
        line_raise(ln, line_event::lne_retrieve);
    line_raise(ln, line_event::lne_refresh);
    if (call* kept = line_find_call(ln, id); kept && ln.state != line_state::connected)
        phone_restore_media(in.ph, *kept);
}

bool has_room_to_wait(const line& ln, const call& c)
{
    if (!settings.gi_pending_lbc)
        return ln.pending_calls.size() + 1 < settings.gi_max_pending_call;
    return !klist_search(ln.pending_calls,
                         [&](const call& other) { return other.contact == c.contact; });
}

/// Before the ringing, which would tell the caller that the call is taken.
bool refused_for_want_of_room(const arrival& in, call& c)
{
    if (!in.must_wait)
        return false;
    if (const contact* number = c.contact)
        log_info("number=%s i_call=%d", number->s_digits, number->i_call);
    if (has_room_to_wait(*in.ln, c))
        return false;
    phone_unanswer(in.ph, c, SIP_BUSY_HERE);
    return true;
}

void let_wait(const arrival& in, std::unique_ptr<call> fresh)
{
    line& ln = *in.ln;
    fresh->pending = pending_kind::waiting;
    const call& c = klist_push_back(ln.pending_calls, std::move(fresh));
    if (settings.gi_dispatch && c.alias)
        line_ui_format(ln, "PEND%d%s", c.alias->i_id - 1, call_get_user_name(c));
    else
        line_raise(ln, line_event::lne_refresh);
}

refusal take_call(const arrival& in)
{
    std::unique_ptr<call> c = create_call(in);
    if (const refusal status = describe_media(in, *c))
        return status;
    if (!open_dialog(in, *c) || refused_for_want_of_room(in, *c) || !report_ringing(in, *c))
        return std::nullopt;

    if (in.replaced)
        replace_call(in, std::move(c));
    else if (in.must_wait)
        let_wait(in, std::move(c));
    else
        phone_ring(*in.ln, std::move(c), in.invite);
    return std::nullopt;
}

refusal invite_process(arrival in)
{
    for (const auto step : {find_group, find_idle_line, find_replaced_call}) {
        if (const refusal status = step(in))
            return status;
    }
    if (is_forwarded(in)) {
        forward_process(in.ph, in.transaction, *in.account);
        return std::nullopt;
    }
    if (const refusal status = in.ln ? refusal() : find_line_when_none_is_idle(in))
        return status;
    return take_call(in);
}

} // namespace

void ist_invite_received(phone& ph, osip_transaction_t& transaction, osip_message_t& invite,
                         const message_body& offer)
{
    if (call* c = phone_search_call_by_dialog_uas(ph, invite))
        reinvite_process(ph, *c, transaction, invite, offer);
    else if (const refusal status = invite_process({ph, transaction, invite, offer}))
        reply(ph, transaction, *status);
}

void phone_ring(line& ln, std::unique_ptr<call> c, const osip_message_t& invite)
{
    ln.ring_type = get_ring_type(invite);
    take_account(ln, *c);
    line_set_current_call(ln, std::move(c));
    if (!line_raise(ln, line_event::lne_call_in))
        phone_bye(phone_of(ln), line_take_current_call(ln));
}

bool forward_process(phone& ph, osip_transaction_t& transaction, alias& account)
{
    message_ptr moved = build_3xx_msg(*transaction.orig_request, account, SIP_MOVED_TEMPORARILY);
    if (moved)
        set_tag(*moved->to, osip_call_id_new_random());
    return reply_send(ph, transaction, std::move(moved));
}

} // namespace pvx::dolcan
