// Bodies in parts: where the parts lie between their boundaries (RFC 2046), and the reading of one
// type of content from among them (RFC 5621). A gateway sends a description beside signalling that
// the phone does not read, and a signed body wraps its content (RFC 1847).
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

/// The parts between the delimiters of this boundary; nothing when the boundary is empty or longer
/// than 70 characters, when a delimiter or the closing one is missing, or when a part has no empty
/// line after its headers.
std::optional<std::vector<body_part>> body_parts(std::string_view body, std::string_view boundary);

/// Whether the message says that its body is in parts.
bool has_multipart_body(const osip_message_t& message);

/// The boundary that the message's Content-Type names, without its quotes.
std::string_view boundary_of(const osip_message_t& message);

struct part_reading {
    std::optional<std::string_view> content; // of the first part of the type sought
    std::string unread;  // the type of a part that is required and not of that type, if any
    bool broken = false; // a boundary is missing, or its delimiters are
};

/// Reads the message's body in parts for content of this type. A part of another type is skipped
/// when its Content-Disposition lets it be (handling=optional) and required otherwise (RFC 3261
/// 20.11); of alternatives the last one that holds the content is taken, and of a signed body its
/// first part, whose signature goes unchecked.
part_reading multipart_find(const osip_message_t& message, std::string_view type);

} // namespace pvx::dolcan
