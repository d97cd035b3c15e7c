#include "sip/peer_details.h"

#include "kernel/log.h"
#include "model/ui_messages.h"
#include "sipstack/message.h"

namespace pvx::dolcan {
namespace {

constexpr std::size_t max_identity_length = 127;
constexpr int ordinary_ring = 1;

/// The text between the two marks, without leading blanks and fit for the UI.
std::optional<std::string> text_between(std::string_view header, std::string_view open, char close)
{
    const std::string_view text = header.substr(0, max_identity_length);
    const std::size_t start = text.find(open);
    if (start == std::string_view::npos)
        return std::nullopt;
    const text_halves inside = split_once(text.substr(start + open.size()), close);
    if (!inside.found)
        return std::nullopt;
    std::string found = blank_controls(inside.before);
    return found.erase(0, found.find_first_not_of(' '));
}

} // namespace

void get_remote_party_id(const osip_message_t& invite, call& c)
{
    c.rpid_name = text_between(find_header(invite, "Remote-Party-ID").value_or(""), "\"", '"');
}

void get_p_asserted_identity(const osip_message_t& invite, call& c)
{
    if (const auto identity = find_header(invite, "P-Asserted-Identity")) {
        c.pai_number = text_between(*identity, "<sip:", '@');
        c.pai_name = text_between(*identity, "\"", '"');
    }
}

void get_remote_party_outband_dtmf_type(const osip_message_t& message, call& c)
{
    const osip_accept_t* second = osip_items<osip_accept_t>(message.accepts).at(1);
    if (!second)
        return;
    if (iequals(text_of(second->type), "application") &&
        iequals(text_of(second->subtype), "dtmf-relay"))
        c.outband_dtmf_type = dtmf_method::info_text;
    call_send_keys_out_of_band(c);
}

void get_vos_key(const osip_message_t& invite, call& c)
{
    if (settings.gi_vos_crypt)
        c.vos_key = static_cast<std::uint8_t>(call_id_of(invite)[0]);
}

int get_ring_type(const osip_message_t& invite)
{
    const osip_alert_info_t* alert = osip_items<osip_alert_info_t>(invite.alert_infos).first();
    if (!alert)
        return ordinary_ring;
    const std::string_view value = text_of(alert->element);
    log_info("alert info: %s", value);
    const text_halves bracketed = split_once(value, '<');
    const int type = to_int(bracketed.found ? bracketed.after : value);
    return type == 0 ? ordinary_ring : type;
}

} // namespace pvx::dolcan
