// What must be kept from libosip2's parsers, since a stranger could harm the phone with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pvx::dolcan {

// The library walks a list from its start to add to it, so one datagram full of headers, parameters
// or payloads would hold the phone up for seconds and take megabytes. Real ones stay far below.
constexpr std::size_t max_message_items = 512;
constexpr std::size_t max_sdp_items = 2048;

bool message_has_too_many_items(std::string_view datagram);
bool sdp_has_too_many_items(std::string_view description);

// The library loses memory on a body in parts whose headers are odd. Under this type in place of
// "multipart" it takes the body whole.
constexpr std::string_view masked_multipart = "wholepart";

/// The datagram with that type; nothing when it has no need of it.
std::optional<std::string> mask_multipart(std::string_view datagram);

} // namespace pvx::dolcan
