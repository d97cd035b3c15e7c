#include "sipstack/body_parts.h"

#include "common/format.h"
#include "common/text.h"
#include "sipstack/header_names.h"
#include "sipstack/message.h"

namespace pvx::dolcan {
namespace {

constexpr auto nowhere = std::string_view::npos;

// RFC 2046 5.1: what a part that names no type of its own holds.
constexpr std::string_view default_part_type = "text/plain";

// RFC 2046 5.1.1. A longer one would make each search for it slow.
constexpr std::size_t max_boundary_length = 70;

struct delimiter {
    std::size_t start; // of the line's "--"
    std::size_t after; // its line end
    bool closing;
};

/// A delimiter stands at the start of a line, and only blanks follow the boundary on it; the same
/// characters within a longer word are content.
std::optional<delimiter> next_delimiter(std::string_view body, std::string_view dashed,
                                        std::size_t from)
{
    for (std::size_t at = body.find(dashed, from); at != nowhere; at = body.find(dashed, at + 1)) {
        if (at != 0 && body[at - 1] != '\n')
            continue;
        std::string_view rest = body.substr(at + dashed.size());
        const bool closing = rest.starts_with("--");
        if (closing)
            return delimiter{at, body.size(), true};
        const std::size_t end = rest.find_first_not_of(" \t");
        if (end == nowhere || (rest[end] != '\r' && rest[end] != '\n'))
            continue;
        const std::size_t line_end = rest.find('\n', end);
        if (line_end == nowhere)
            continue;
        return delimiter{at, at + dashed.size() + line_end + 1, false};
    }
    return std::nullopt;
}

/// A header's line, or a folded line that goes on with the one before.
bool is_header_line(std::string_view line)
{
    if (line.starts_with(' ') || line.starts_with('\t'))
        return true;
    const text_halves header = split_once(line, ':');
    return header.found && !trim(header.before).empty();
}

/// Headers, an empty line, then the content; headers alone are a part without content. The line
/// end before the next delimiter belongs to the delimiter.
std::optional<body_part> part_of(std::string_view text)
{
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    if (text.ends_with('\r'))
        text.remove_suffix(1);
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != nowhere; at = end + 1) {
        if (trim(text.substr(at, end - at), "\r").empty())
            return body_part{text.substr(0, at), text.substr(end + 1)};
    }
    for (const std::string_view line : split(text, '\n')) {
        if (!trim(line, "\r").empty() && !is_header_line(trim(line, "\r")))
            return std::nullopt; // content that has lost the end of its headers
    }
    return body_part{text, text.substr(text.size())};
}

/// The pieces of a header value between the semicolons that stand outside quotes.
std::vector<std::string_view> value_pieces(std::string_view value)
{
    std::vector<std::string_view> pieces;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (value[at] == '"')
            quoted = !quoted;
        else if (value[at] == ';' && !quoted) {
            pieces.push_back(trim(value.substr(start, at - start)));
            start = at + 1;
        }
    }
    pieces.push_back(trim(value.substr(start)));
    return pieces;
}

std::string_view param_of(std::string_view value, std::string_view name)
{
    const std::vector<std::string_view> pieces = value_pieces(value);
    for (std::size_t at = 1; at < pieces.size(); ++at) {
        const text_halves param = split_once(pieces[at], '=');
        if (iequals(trim(param.before), name))
            return trim(trim(param.after), "\"");
    }
    return {};
}

/// The value of a part's header, folded lines unfolded; empty when it has none.
std::string part_header(const body_part& part, std::string_view name)
{
    std::string value;
    bool in_header = false;
    for (std::string_view line : split(part.headers, '\n')) {
        line = trim(line, "\r");
        if (line.starts_with(' ') || line.starts_with('\t')) {
            if (in_header)
                value.append(" ").append(trim(line));
            continue;
        }
        if (in_header)
            return value;
        const text_halves header = split_once(line, ':');
        in_header = header.found && header_is_named(trim(header.before), name);
        if (in_header)
            value = trim(header.after);
    }
    return value;
}

struct content_type {
    std::string_view type;
    std::string_view subtype;
    std::string_view boundary;
};

content_type content_type_of(std::string_view value)
{
    const text_halves names = split_once(value_pieces(value).front(), '/');
    return {trim(names.before), trim(names.after), param_of(value, "boundary")};
}

body_node node_of(const content_type& type, std::string_view content, int depth);

/// A part whose type names another boundary lies deeper; one that names none is plain text.
body_node part_node(const body_part& part, int depth)
{
    const std::string type_value = part_header(part, "Content-Type");
    body_node node = node_of(content_type_of(type_value.empty() ? default_part_type : type_value),
                             part.content, depth);
    node.optional =
        iequals(param_of(part_header(part, "Content-Disposition"), "handling"), "optional");
    return node;
}

body_node node_of(const content_type& type, std::string_view content, int depth)
{
    body_node node{.type = format("%s/%s", type.type, type.subtype),
                   .subtype = std::string(type.subtype),
                   .content = content};
    node.in_parts = iequals(type.type, "multipart") && depth <= max_part_depth;
    if (!node.in_parts)
        return node;
    const auto split = body_parts(content, type.boundary);
    node.broken = !split;
    if (!split)
        return node;
    node.closed = split->closed;
    for (const body_part& part : split->parts)
        node.parts.push_back(part_node(part, depth + 1));
    return node;
}

bool is_of_type(const body_node& node, std::string_view wanted)
{
    const text_halves names = split_once(node.type, '/');
    const text_halves wanted_names = split_once(wanted, '/');
    return iequals(names.before, wanted_names.before) && iequals(names.after, wanted_names.after);
}

bool faulted(const part_reading& reading)
{
    return reading.broken || !reading.unread.empty();
}

/// Of alternatives, one that holds the content comes first, and one that the phone reads whole.
int rank_of(const part_reading& reading)
{
    return (reading.content ? 2 : 0) + (faulted(reading) ? 0 : 1);
}

part_reading read_node(const body_node& node, std::string_view wanted);

part_reading read_part(const body_node& part, std::string_view wanted)
{
    part_reading reading = read_node(part, wanted);
    if (part.optional) {
        reading.unread.clear();
        reading.broken = false;
        reading.unclosed = false;
    }
    return reading;
}

part_reading read_parts(const body_node& node, std::string_view wanted)
{
    if (node.broken)
        return {.broken = true};
    part_reading found;
    if (iequals(node.subtype, "signed")) {
        found = read_part(node.parts.front(), wanted);
    } else if (iequals(node.subtype, "alternative")) {
        for (const body_node& part : node.parts) {
            part_reading reading = read_part(part, wanted);
            if (&part == &node.parts.front() || rank_of(reading) >= rank_of(found))
                found = std::move(reading);
        }
    } else {
        // Mixed, and as RFC 2046 5.1.7 has it, every kind of parts that the phone does not know.
        for (const body_node& part : node.parts) {
            part_reading reading = read_part(part, wanted);
            if (!found.content)
                found.content = reading.content;
            if (found.unread.empty())
                found.unread = std::move(reading.unread);
            found.broken = found.broken || reading.broken;
            found.unclosed = found.unclosed || reading.unclosed;
        }
    }
    found.unclosed = found.unclosed || !node.closed;
    return found;
}

part_reading read_node(const body_node& node, std::string_view wanted)
{
    if (is_of_type(node, wanted))
        return {.content = node.content};
    if (node.in_parts)
        return read_parts(node, wanted);
    return {.unread = node.type};
}

} // namespace

std::optional<split_body> body_parts(std::string_view body, std::string_view boundary)
{
    if (boundary.empty() || boundary.size() > max_boundary_length)
        return std::nullopt;
    const std::string dashed = "--" + std::string(boundary);
    split_body split;
    for (auto at = next_delimiter(body, dashed, 0); at;) {
        if (at->closing)
            break;
        const auto next = next_delimiter(body, dashed, at->after);
        if (!next) {
            split.closed = false;
            break;
        }
        const auto part = part_of(body.substr(at->after, next->start - at->after));
        if (!part)
            return std::nullopt;
        split.parts.push_back(*part);
        at = next;
    }
    if (split.parts.empty())
        return std::nullopt;
    return split;
}

bool has_multipart_body(const osip_message_t& message)
{
    return message.content_type && iequals(text_of(message.content_type->type), "multipart");
}

std::string_view boundary_of(const osip_message_t& message)
{
    if (!message.content_type)
        return {};
    return trim(find_param(message.content_type->gen_params, "boundary").value_or(""), "\"");
}

message_body message_body_of(const osip_message_t& message)
{
    message_body body{.as_sent = whole_body_of(message)};
    if (!message.content_type)
        return {body.as_sent, {.content = body.as_sent.value_or("")}};
    const content_type type{text_of(message.content_type->type),
                            text_of(message.content_type->subtype), boundary_of(message)};
    body.whole = node_of(type, body.as_sent.value_or(""), 1);
    return body;
}

part_reading body_find(const message_body& body, std::string_view type)
{
    if (!body.as_sent || body.whole.type.empty())
        return {};
    return read_node(body.whole, type);
}

std::optional<std::string_view> body_first_part(const message_body& body)
{
    const body_node& whole = body.whole;
    if (!body.as_sent || whole.type.empty())
        return std::nullopt;
    if (!whole.in_parts)
        return body.as_sent;
    if (whole.broken || whole.parts.front().content.empty())
        return std::nullopt;
    return whole.parts.front().content;
}

} // namespace pvx::dolcan
