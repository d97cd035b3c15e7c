// SIP messages to and from bytes, and the readers of their parts. The readers accept whatever is
// missing from a message and then give the empty text.
#pragma once

#include "common/bytes.h"
#include "sipstack/handles.h"

#include <optional>
#include <vector>

namespace pvx::dolcan {

/// Prepares the library's parser and silences its traces. Every entry point here calls it.
void sip_library_init();

message_ptr message_create();
message_ptr message_clone(const osip_message_t& message);

/// Parses a received datagram into the event that the stack takes. A message whose body cannot be
/// taken is kept without it; a body in parts is kept whole, its boundaries unchecked.
event_ptr message_parse_event(std::string_view datagram);

/// The strict form: a body that is shorter than its Content-Length fails the message.
message_ptr osip_message_parse2(std::string_view datagram);

enum class route_headers { kept, left_out };

/// The message as it now stands, binary body included. The message is the same afterwards.
std::optional<std::string> osip_message_to_str_route(osip_message_t& message,
                                                     route_headers routes = route_headers::kept);

/// Adds a body of exactly these bytes.
bool osip_message_set_body2(osip_message_t& message, byte_view body);

/// A From, To, Contact or Route value; null when it does not parse.
address_ptr address_parse(std::string_view text);
address_ptr address_clone(const osip_from_t& address);
std::string address_to_string(const osip_from_t& address);
uri_ptr uri_clone(const osip_uri_t& uri);
std::string uri_to_string(const osip_uri_t& uri);

/// Whether Via, From, To, Call-ID and CSeq are all there, which the library does not ask.
bool message_is_complete(const osip_message_t& message);

/// The value of a parameter, named in any case; the empty text for one without a value.
std::optional<std::string_view> find_param(const osip_list_t& params, std::string_view name);

/// The values of the headers of a kind that the library has no member for, in their order. The
/// name is the long one, in any case; a header spelled in its compact form is found by it too.
std::vector<std::string_view> find_headers(const osip_message_t& message, std::string_view name);

/// The first of them.
std::optional<std::string_view> find_header(const osip_message_t& message, std::string_view name);

std::string_view tag_of(const osip_from_t* address);
std::string_view user_of(const osip_from_t* address);
std::string_view branch_of(const osip_message_t& message);
std::string call_id_of(const osip_message_t& message);
std::string_view cseq_method_of(const osip_message_t& message);
int cseq_number_of(const osip_message_t& message);

/// The body as it came, all of its parts in one. Its readers read it split (sipstack/body_parts.h).
std::optional<std::string_view> whole_body_of(const osip_message_t& message);

/// Compares "type/subtype" in any case.
bool has_content_type(const osip_message_t& message, std::string_view type);

} // namespace pvx::dolcan
