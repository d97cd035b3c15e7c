// Where a message goes: the Route to an account's outbound proxy, the route set and target of a
// dialog, and the choice of the next hop.
#pragma once

#include "common/socket.h"
#include "sipstack/handles.h"

namespace pvx::dolcan {

struct alias;
struct phone;

/// Puts the loose Route to the account's outbound proxy first; false when it has none.
bool set_route_by_alias(osip_message_t& message, const alias& account);

/// The same for the account that owns the message's From user, else the request's user.
bool set_route(osip_message_t& message, phone& ph, const osip_message_t* request = nullptr);

void request_fill_route_from_dialog(osip_message_t& request, const osip_dialog_t& dialog);

/// The Request-URI inside a dialog. With an account, gi_ignore_contact puts its proxy in place of
/// the peer's host.
uri_ptr request_fill_request_uri_from_dialog(const alias* account, const osip_dialog_t& dialog);

/// Whether sipmsg_get_destination would rewrite the message.
bool has_strict_route(const osip_message_t& message);

/// The Request-URI that the request goes out with: a strict router's own in place of the target.
const osip_uri_t& request_uri_as_sent(const osip_message_t& request);

/// The next hop; for an answer without a Route that is `via_address`. A request to a strict router
/// is rewritten for it, so ask only once for each message.
std::optional<host_port> sipmsg_get_destination(osip_message_t& message,
                                                const host_port& via_address = {});

/// Whether a dialled number is an IPv4 address, whose dots may have been typed as stars.
bool is_ipaddr(std::string_view text);

/// Takes the To tag of a 2xx into the dialog, which an earlier answer may have made with another.
void sipmsg_dialog_update_tag_as_uac(osip_dialog_t& dialog, const osip_message_t& answer);

/// Takes the first Contact of a target refresh (a re-INVITE, or the 2xx to ours) as the dialog's
/// remote target, so that later requests reach the peer where it now is (RFC 3261, 12.2). Without a
/// usable Contact the target stays.
void dialog_update_remote_target(osip_dialog_t& dialog, const osip_message_t& message);

} // namespace pvx::dolcan
