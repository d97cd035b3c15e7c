// Bodies in parts: where the parts lie between their boundaries (RFC 2046), and the reading of one
// type of content from among them (RFC 5621). A gateway sends a description beside signalling that
// the phone does not read, and a signed body wraps its content (RFC 1847). A message's body is
// split once, and every reader of it reads that split.
#pragma once

#include "sipstack/handles.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pvx::dolcan {

/// Bodies in parts inside parts are read this deep, the outermost one counted; any deeper is a part
/// that the phone does not read.
constexpr int max_part_depth = 4;

struct body_part {
    std::string_view headers; // each line with its end
    std::string_view content;
};

struct split_body {
    std::vector<body_part> parts; // each one whole: a delimiter follows it
    bool closed = true;           // the closing delimiter follows the last of them
};

/// The whole parts between the delimiters of this boundary; nothing when the boundary is empty or
/// longer than 70 characters, or when no part is whole. A part with headers and no empty line after
/// them has no content (RFC 2046 5.1.1). Without the closing delimiter, what follows the last
/// delimiter is no part.
std::optional<split_body> body_parts(std::string_view body, std::string_view boundary);

/// Whether the message says that its body is in parts.
bool has_multipart_body(const osip_message_t& message);

/// The boundary that the message's Content-Type names, without its quotes.
std::string_view boundary_of(const osip_message_t& message);

/// A body, or one of its parts, with the parts inside it when it is in parts.
struct body_node {
    std::string type;    // "type/subtype" as it says; empty for a message that names none
    std::string subtype; // of a body in parts: mixed, alternative, signed...
    std::string_view content;
    bool optional = false; // its Content-Disposition lets it be skipped (handling=optional)
    bool in_parts = false; // read as parts: its type is multipart and it lies deep enough
    bool broken = false;   // in parts, and none of them is whole
    bool closed = true;    // in parts, and the closing delimiter follows them
    std::vector<body_node> parts;
};

/// A received message's body as sent, and split into its parts. A body whose type the message does
/// not name is read only as a description, where it is one.
struct message_body {
    std::optional<std::string_view> as_sent;
    body_node whole; // its content is the body as sent
};

/// Splits the message's body once for all of its readers. It refers to the message's text, and
/// lives no longer than the message.
message_body message_body_of(const osip_message_t& message);

struct part_reading {
    std::optional<std::string_view> content; // of the first part of the type sought
    std::string unread;    // the type of a part that is required and not of that type, if any
    bool broken = false;   // a boundary is missing, or its delimiters are
    bool unclosed = false; // the parts are whole, and a closing delimiter is missing
};

/// Reads the body for content of this type: the body itself when it is of that type, or a part of
/// it. A part of another type is skipped when its Content-Disposition lets it be
/// (handling=optional) and required otherwise (RFC 3261 20.11); of alternatives the last one that
/// holds the content is taken, and of a signed body its first part, whose signature goes unchecked.
/// A body not in parts that names no type is neither the content nor unread: its reader decides.
part_reading body_find(const message_body& body, std::string_view type);

/// The body, or of a body in parts the content of its first part, which is what a reader that knows
/// no types takes; nothing when there is none, when the message does not name its type, or when no
/// part is whole.
std::optional<std::string_view> body_first_part(const message_body& body);

} // namespace pvx::dolcan
