#include "sipstack/message.h"

#include "common/console.h"
#include "sipstack/body_parts.h"
#include "sipstack/header_names.h"
#include "sipstack/screening.h"
#include "sipstack/stack_settings.h"

#include <algorithm>
#include <utility>

namespace pvx::dolcan {
namespace {

void report(std::string_view complaint, source_place place = source_place::here())
{
    print_error("%s %d: %s\n", place.file(), place.line, complaint);
}

/// Gives a masked message its type back. Its body stays whole, for those who read its parts.
void unmask_multipart(osip_message_t& message)
{
    osip_content_type_t* type = message.content_type;
    if (type && text_of(type->type) == masked_multipart)
        osip_assign(type->type, "multipart");
}

event_ptr parse_event(std::string_view text)
{
    if (message_has_too_many_items(text))
        return nullptr;
    const std::optional<std::string> masked = mask_multipart(text);
    if (masked)
        text = *masked;
    event_ptr event(osip_parse(text.data(), text.size()));
    if (event && masked)
        unmask_multipart(*event->sip);
    return event;
}

struct message_head {
    std::string start_line;
    std::string headers; // without those that describe the body
    std::string content_type;
};

message_head head_of(std::string_view datagram)
{
    message_head head;
    std::string* kept_in = &head.start_line;
    std::string content_length;
    for (std::string_view line : split(trim(datagram, "\r\n"), '\n')) {
        line = trim(line, "\r");
        if (line.empty())
            break;
        const bool continues_header = line.starts_with(' ') || line.starts_with('\t');
        if (!head.start_line.empty() && !continues_header) {
            const text_halves header = split_once(line, ':');
            const std::string_view name = trim(header.before);
            kept_in = &head.headers;
            if (iequals(name, "Content-Length") || iequals(name, "l")) {
                kept_in = &content_length;
            } else if (iequals(name, "Content-Type") || iequals(name, "c")) {
                kept_in = &head.content_type;
                line = header.after;
            }
        }
        kept_in->append(line).append("\r\n");
    }
    return head;
}

event_ptr parse_without_body(std::string_view datagram)
{
    const message_head head = head_of(datagram);
    constexpr std::string_view no_body = "Content-Length: 0\r\n\r\n";

    event_ptr event = parse_event(head.start_line + head.headers + std::string(no_body));
    if (!event) {
        const bool start_line_parses =
            parse_event(head.start_line + std::string(no_body)) != nullptr;
        report(start_line_parses ? "error in msg_header_parse()."
                                 : "Could not parse start line of message.");
        return nullptr;
    }
    report("error in msg_osip_body_parse().");
    if (!head.content_type.empty() && !message_has_too_many_items(head.content_type))
        osip_message_set_content_type(event->sip, std::string(trim(head.content_type)).c_str());
    return event;
}

/// The library drops a body whose type the message does not name. It is kept for the one reader
/// that asks whether such a body is a description.
void keep_untyped_body(osip_message_t& message, std::string_view datagram)
{
    if (message.content_type || whole_body_of(message))
        return;
    const std::size_t crlf = datagram.find("\r\n\r\n");
    const std::size_t lf = datagram.find("\n\n");
    if (crlf == std::string_view::npos && lf == std::string_view::npos)
        return;
    std::string_view body =
        crlf < lf ? datagram.substr(crlf + 4) : datagram.substr(lf + 2); // npos is the greatest
    if (message.content_length)
        body = body.substr(0, static_cast<std::size_t>(
                                  std::max(to_int(text_of(message.content_length->value)), 0)));
    if (!body.empty())
        osip_message_set_body2(message, as_bytes(body));
}

/// Undoes the library's escaping of '#' in the SIP URIs of a text, up to its first empty line.
void unescape_pounds(std::string& text)
{
    if (!stack_settings.osip_pound_as_alphanum)
        return;
    bool in_uri = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::string_view rest = std::string_view(text).substr(at);
        if (rest.starts_with("\r\n\r\n"))
            return;
        if (istarts_with(rest, "sip:") || istarts_with(rest, "sips:"))
            in_uri = true;
        else if (contains(" >\"\r", rest.substr(0, 1)))
            in_uri = false;
        else if (in_uri && rest.starts_with("%23"))
            text.replace(at, 3, "#");
    }
}

template <class T>
std::string to_text(const T& object, int (*serialise)(const T*, char**))
{
    text_ptr raw;
    serialise(&object, out(raw));
    std::string text(text_of(raw.get()));
    unescape_pounds(text);
    return text;
}

} // namespace

void sip_library_init()
{
    [[maybe_unused]] static const int done = [] {
        osip_trace_initialize_func(
            TRACE_LEVEL0, [](const char*, int, osip_trace_level_t, const char*, va_list) {});
        return parser_init();
    }();
}

message_ptr message_create()
{
    sip_library_init();
    message_ptr message;
    osip_message_init(out(message));
    return message;
}

message_ptr message_clone(const osip_message_t& message)
{
    message_ptr copy;
    osip_message_clone(&message, out(copy));
    return copy;
}

event_ptr message_parse_event(std::string_view datagram)
{
    sip_library_init();
    if (datagram.empty())
        return nullptr;
    event_ptr event = parse_event(datagram);
    if (!event)
        return parse_without_body(datagram);
    keep_untyped_body(*event->sip, datagram);
    const auto body = whole_body_of(*event->sip);
    if (!event->sip->content_length && !body)
        osip_message_set_content_length(event->sip, "0");
    if (body && has_multipart_body(*event->sip)) {
        const auto split = body_parts(*body, boundary_of(*event->sip));
        if (!split || !split->closed)
            report("error in msg_osip_body_parse()."); // kept whole for its readers to judge
    }
    return event;
}

message_ptr osip_message_parse2(std::string_view datagram)
{
    sip_library_init();
    const event_ptr event = datagram.empty() ? nullptr : parse_event(datagram);
    return message_ptr(event ? std::exchange(event->sip, nullptr) : nullptr);
}

std::optional<std::string> osip_message_to_str_route(osip_message_t& message, route_headers routes)
{
    osip_list_t hidden_routes{};
    if (routes == route_headers::left_out)
        std::swap(hidden_routes, message.routes);

    // The library would hand out the text that it made last time, whatever has changed since.
    osip_message_force_update(&message);
    text_ptr raw;
    std::size_t length = 0;
    const int result = osip_message_to_str(&message, out(raw), &length);

    if (routes == route_headers::left_out)
        std::swap(hidden_routes, message.routes);
    if (result != 0)
        return std::nullopt;

    std::string text(raw.get(), length);
    unescape_pounds(text);
    return text;
}

bool osip_message_set_body2(osip_message_t& message, byte_view body)
{
    return osip_message_set_body(&message, as_text(body).data(), body.size()) == 0;
}

address_ptr address_parse(std::string_view text)
{
    sip_library_init();
    address_ptr address;
    osip_from_init(out(address));
    if (osip_from_parse(address.get(), std::string(text).c_str()) != 0 || !address->url)
        return nullptr;
    return address;
}

address_ptr address_clone(const osip_from_t& address)
{
    address_ptr copy;
    osip_from_clone(&address, out(copy));
    return copy;
}

std::string address_to_string(const osip_from_t& address)
{
    return to_text(address, osip_from_to_str);
}

uri_ptr uri_clone(const osip_uri_t& uri)
{
    uri_ptr copy;
    osip_uri_clone(&uri, out(copy));
    return copy;
}

std::string uri_to_string(const osip_uri_t& uri)
{
    return to_text(uri, osip_uri_to_str);
}

bool message_is_complete(const osip_message_t& message)
{
    const osip_via_t* via = osip_items<osip_via_t>(message.vias).first();
    return via && via->host && message.from && message.from->url && message.to && message.to->url &&
           message.call_id && message.call_id->number && message.cseq && message.cseq->number &&
           message.cseq->method;
}

std::optional<std::string_view> find_param(const osip_list_t& params, std::string_view name)
{
    for (const auto& param : osip_items<osip_generic_param_t>(params)) {
        if (iequals(text_of(param.gname), name))
            return text_of(param.gvalue);
    }
    return std::nullopt;
}

std::vector<std::string_view> find_headers(const osip_message_t& message, std::string_view name)
{
    std::vector<std::string_view> values;
    for (const auto& header : osip_items<osip_header_t>(message.headers)) {
        if (header_is_named(text_of(header.hname), name))
            values.push_back(text_of(header.hvalue));
    }
    return values;
}

std::optional<std::string_view> find_header(const osip_message_t& message, std::string_view name)
{
    const std::vector<std::string_view> values = find_headers(message, name);
    return values.empty() ? std::nullopt : std::optional(values.front());
}

std::string_view tag_of(const osip_from_t* address)
{
    return address ? find_param(address->gen_params, "tag").value_or("") : "";
}

std::string_view user_of(const osip_from_t* address)
{
    return address && address->url ? text_of(address->url->username) : "";
}

std::string_view branch_of(const osip_message_t& message)
{
    const osip_via_t* via = osip_items<osip_via_t>(message.vias).first();
    return via ? find_param(via->via_params, "branch").value_or("") : "";
}

std::string call_id_of(const osip_message_t& message)
{
    if (!message.call_id)
        return {};
    const std::string number(text_of(message.call_id->number));
    return message.call_id->host ? number + '@' + message.call_id->host : number;
}

std::string_view cseq_method_of(const osip_message_t& message)
{
    return message.cseq ? text_of(message.cseq->method) : "";
}

int cseq_number_of(const osip_message_t& message)
{
    return message.cseq ? to_int(text_of(message.cseq->number)) : 0;
}

std::optional<std::string_view> whole_body_of(const osip_message_t& message)
{
    const osip_body_t* body = osip_items<osip_body_t>(message.bodies).first();
    if (!body || !body->body)
        return std::nullopt;
    return std::string_view(body->body, body->length);
}

bool has_content_type(const osip_message_t& message, std::string_view type)
{
    const text_halves wanted = split_once(type, '/');
    return message.content_type && iequals(text_of(message.content_type->type), wanted.before) &&
           iequals(text_of(message.content_type->subtype), wanted.after);
}

} // namespace pvx::dolcan
