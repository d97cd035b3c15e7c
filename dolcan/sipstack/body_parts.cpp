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

/// Headers, an empty line, then the content. The line end before the next delimiter belongs to it.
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
    return std::nullopt;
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

bool faulted(const part_reading& reading)
{
    return reading.broken || !reading.unread.empty();
}

/// Of alternatives, one that holds the content comes first, and one that the phone reads whole.
int rank_of(const part_reading& reading)
{
    return (reading.content ? 2 : 0) + (faulted(reading) ? 0 : 1);
}

part_reading read_content(const content_type& type, std::string_view content,
                          std::string_view wanted, int depth);

part_reading read_part(const body_part& part, std::string_view wanted, int depth)
{
    const std::string type_value = part_header(part, "Content-Type");
    part_reading reading =
        read_content(content_type_of(type_value.empty() ? default_part_type : type_value),
                     part.content, wanted, depth);
    if (iequals(param_of(part_header(part, "Content-Disposition"), "handling"), "optional")) {
        reading.unread.clear();
        reading.broken = false;
    }
    return reading;
}

part_reading read_parts(const content_type& type, std::string_view body, std::string_view wanted,
                        int depth)
{
    const auto parts = body_parts(body, type.boundary);
    if (!parts)
        return {.broken = true};
    if (iequals(type.subtype, "signed"))
        return read_part(parts->front(), wanted, depth);

    part_reading found;
    if (iequals(type.subtype, "alternative")) {
        for (const body_part& part : *parts) {
            part_reading reading = read_part(part, wanted, depth);
            if (&part == &parts->front() || rank_of(reading) >= rank_of(found))
                found = std::move(reading);
        }
        return found;
    }
    // Mixed, and as RFC 2046 5.1.7 has it, every kind of parts that the phone does not know.
    for (const body_part& part : *parts) {
        part_reading reading = read_part(part, wanted, depth);
        if (!found.content)
            found.content = reading.content;
        if (found.unread.empty())
            found.unread = std::move(reading.unread);
        found.broken = found.broken || reading.broken;
    }
    return found;
}

part_reading read_content(const content_type& type, std::string_view content,
                          std::string_view wanted, int depth)
{
    const text_halves wanted_names = split_once(wanted, '/');
    if (iequals(type.type, wanted_names.before) && iequals(type.subtype, wanted_names.after))
        return {.content = content};
    if (iequals(type.type, "multipart") && depth < max_part_depth)
        return read_parts(type, content, wanted, depth + 1);
    return {.unread = format("%s/%s", type.type, type.subtype)};
}

} // namespace

std::optional<std::vector<body_part>> body_parts(std::string_view body, std::string_view boundary)
{
    if (boundary.empty() || boundary.size() > max_boundary_length)
        return std::nullopt;
    const std::string dashed = "--" + std::string(boundary);
    std::vector<body_part> parts;
    for (auto at = next_delimiter(body, dashed, 0); at;) {
        if (at->closing)
            return parts.empty() ? std::nullopt : std::optional(std::move(parts));
        const auto next = next_delimiter(body, dashed, at->after);
        if (!next)
            break;
        const auto part = part_of(body.substr(at->after, next->start - at->after));
        if (!part)
            break;
        parts.push_back(*part);
        at = next;
    }
    return std::nullopt;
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

part_reading multipart_find(const osip_message_t& message, std::string_view type)
{
    const auto body = whole_body_of(message);
    if (!body || !has_multipart_body(message))
        return {};
    const content_type outer{text_of(message.content_type->type),
                             text_of(message.content_type->subtype), boundary_of(message)};
    return read_parts(outer, *body, type, 1);
}

} // namespace pvx::dolcan
