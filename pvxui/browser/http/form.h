// The encoding of HTML forms and of addresses (application/x-www-form-urlencoded).
#pragma once

#include <string>
#include <string_view>

namespace pvx::ui {

constexpr std::string_view form_content_type = "application/x-www-form-urlencoded";

/// Letters, digits and "._-" stay, a blank becomes '+', and every other byte "%XX".
std::string form_encode(std::string_view text);

/// Appends "name=value", both encoded, with '&' before it unless the text is empty. `room` counts
/// one byte more than the text may have. A pair that does not fit is logged and left out: false.
bool _encode_contents(std::string_view name, std::string_view value, std::string& text,
                      std::size_t room);

/// Undoes form_encode. A '%' without two hexadecimal digits behind it stands for itself.
std::string url_decode(std::string_view text);

/// Escapes the bytes that cannot stand in a request line, and leaves the address's syntax alone.
std::string escape_request_target(std::string_view target);

} // namespace pvx::ui
