// One SIP call of a line. It has one owner at a time (the line's current slot, its pending list or
// a transfer session) and moves between them as a unique_ptr. Its gateway session ends with it.
#pragma once

#include "gateway/mgcli.h"
#include "model/account.h"
#include "model/settings.h"

namespace pvx::dolcan {

struct line;

/// Never used twice. Whoever raises an event keeps this and looks again, since a handler may end
/// the call.
enum class call_id : std::uint64_t {};

/// Why a call is among its line's pending calls.
enum class pending_kind { none = 0, waiting = 1, held = 2, conference = 4 };

/// What the media of a call are.
enum class media_kind { voice, fax };

/// The line of a peer's description that carries the call's media, as chosen once for that
/// description: its kind, and its place among the description's media lines.
struct media_choice {
    media_kind kind = media_kind::voice;
    int index = 0;
};

/// An INVITE of the peer's that our 200 answered, as its ACK names it. A first INVITE may count
/// from 0 (RFC 3261, 8.1.1.5), so the number alone cannot tell it from a re-INVITE.
struct answered_invite {
    int cseq = 0;
    bool reinvite = false;

    bool operator==(const answered_invite&) const = default;
};

struct call : obj_header, timer_owner {
    explicit call(line& owner);
    ~call();

    const call_id id;
    // Set once the call has been the line's current one, until the line lets it go: it comes back
    // saying only what differs, and its end is the end of what the user chose for it. Whether it
    // is current, and so speaks for the line, is the line's slot alone.
    bool of_line = false;
    dolcan::alias* alias = nullptr;     // not owned; both are set by call_set_account
    dolcan::contact* contact = nullptr; // not owned
    pending_kind pending = pending_kind::none;
    std::time_t start = 0; // when it was connected
    std::time_t end = 0;
    std::string ct_number; // as the user dialled it; where a transfer to this call is sent

    // Signalling. The transactions belong to the stack, and are forgotten here when they end.
    dialog_ptr dialog; // null until an answer, or the INVITE that came in, has made one
    osip_transaction_t* inv_trans = nullptr;
    osip_transaction_t* reinv_trans = nullptr;
    message_ptr invite; // a copy of our INVITE as it was last sent
    credentials_ptr authorization;
    credentials_ptr proxy_authorization;
    int auth_count = 0;
    int redirect_count = 0;
    bool anonymous = false;
    bool over = false; // one side has ended it, so the peer needs no further word
    int early_cseq = 0;
    int peer_reinvite_cseq = 0;              // of the peer's latest re-INVITE
    std::optional<answered_invite> answered; // by our latest 200

    // Media.
    static constexpr int channel = 1;
    mg_session session;
    sdp_ptr remote_sdp;
    std::optional<media_choice> remote_line; // of remote_sdp; none when it carries no media of ours
    sdp_ptr local_sdp;
    std::optional<sdp_origin> origin; // of the first description that we sent, which all keep
    std::string sdp_sent;             // the last one, as it went out
    bool i_sdp_flag = false;          // the far end's INVITE carried the offer
    bool early_media = false;
    bool t38 = false;
    int dtmf_pt = settings.gi_dtmf_pt;
    int ptime = settings.gi_ptime; // announced by our descriptions; an offer's becomes the call's
    dtmf_method outband_dtmf_type = dtmf_method::none; // none: as the settings say
    bool peer_keys_out_of_band = false; // its Accept asked for them, which the UI hears of
    std::uint32_t vos_key = 0;
    std::uint32_t channel_version = 0; // rises as the channel is opened, set or closed

    // Who the network says that the caller is.
    std::optional<std::string> rpid_name;
    std::optional<std::string> pai_number;
    std::optional<std::string> pai_name;
};

/// Says which account and number the call runs on, and counts it there.
void call_set_account(call& c, alias* account, contact* number);

/// Whether a request belongs to the call's dialog. A To tag, if it has one, must be ours.
bool call_matches_request(const call& c, osip_message_t& request);

/// Whether an answer belongs to the call's dialog.
bool call_matches_response(const call& c, osip_message_t& response);

/// Whether a Replaces value names the call's dialog: the whole Call-ID and both tags.
bool call_matches_replaces(const call& c, std::string_view replaces);

// The far end as the dialog names it, fit for a message to the UI; empty without a dialog.
std::string call_get_user_name(const call& c);
std::string call_get_display_name(const call& c);

} // namespace pvx::dolcan
