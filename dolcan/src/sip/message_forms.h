// The header forms that all the phone's SIP messages share. Every text that enters a message
// through here loses its control characters, so nothing from the user or the store can start a new
// header.
#pragma once

#include "sipstack/message.h"

#include <ctime>

namespace pvx::dolcan {

struct alias;
struct group;
struct phone;

/// A random text for a tag or a Call-ID.
std::string osip_call_id_new_random();

/// The hours by which the configured zone is ahead of UTC.
int get_timezone();

/// The value of a Date header.
std::string sip_date(std::time_t time);

/// The host of "host[:port]".
std::string_view get_client_ip(std::string_view address);

/// The text in double quotes, with those inside it escaped.
std::string quoted_string(std::string_view text);

/// The URI sip:user@host. The host may bring a port and parameters; the user is taken literally and
/// may be empty. Null when the host is none.
uri_ptr make_uri(std::string_view user, std::string_view host);

/// The same as an address, with a display name unless that is empty.
address_ptr make_address(std::string_view user, std::string_view host,
                         std::string_view display_name = {});

/// Gives a From or To this tag, in place of one that it may have.
void set_tag(osip_from_t& address, std::string_view tag);

/// Adds a parameter to a URI or a header.
void add_param(osip_list_t& params, std::string_view name, std::string_view value);

/// The same, in place of one of that name.
void set_param(osip_list_t& params, std::string_view name, std::string_view value);

/// Adds a header of a kind that the library has no member for.
void add_header(osip_message_t& message, std::string_view name, std::string_view value);

/// The methods that the phone serves.
void set_allow(osip_message_t& message);

/// The bodies and the coding that it reads, as its 415 lists them.
void set_accept(osip_message_t& message);

/// The extensions that it has, so that a transferor may send it an INVITE with Replaces.
void set_supported(osip_message_t& message);

/// Sets the body, which may be binary, with its Content-Type and Content-Length.
void set_body(osip_message_t& message, std::string_view content_type, std::string_view body);

void vias_copy(const osip_message_t& from, osip_message_t& to);
void record_routes_copy(const osip_message_t& from, osip_message_t& to);

/// Adds the Contact at which this user of the phone is reached; null if that cannot be written.
osip_contact_t* set_contact_by_user(osip_message_t& message, const phone& ph,
                                    std::string_view user);

/// The same for the account's current number.
bool set_contact_by_alias(osip_message_t& message, alias& account);

/// The same for the group's first account.
bool set_contact(osip_message_t& message, group& grp);

// The rest is for the builders.

/// Who a request goes to, and which conversation it belongs to.
struct request_head {
    std::string_view method;
    uri_ptr uri;
    address_ptr to;
    address_ptr from;
    std::string call_id;
    int cseq = 0;
};

enum class via_form { none, plain, with_rport };

/// A request without a body, with Max-Forwards, User-Agent and a Via of a new branch. Null when a
/// part of the head is missing.
message_ptr request_create(const phone& ph, request_head head, via_form via = via_form::plain);

/// The Call-ID of a request outside a dialog.
std::string call_id_set_host(std::string_view number, const phone& ph);

std::string new_branch();
void set_user_agent(osip_message_t& message, const phone& ph);

/// Names the device to servers that use the fast cipher.
void set_mac(osip_message_t& message);

} // namespace pvx::dolcan
