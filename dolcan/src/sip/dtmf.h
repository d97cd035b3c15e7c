// Keys that travel beside the voice: a digit as a gateway event or in an INFO, and the hook flash
// for servers that handle it themselves.
#pragma once

#include <string_view>

namespace pvx::dolcan {

struct line;
struct phone;

bool dtmf_digits_valid(std::string_view text);

/// Sends the first character of the line's input in its current call, by the call's own method or
/// else the configured one.
bool phone_dtmf(phone& ph, line& ln);

bool phone_flashhook(phone& ph, line& ln);

} // namespace pvx::dolcan
