// The text messages and read receipts that the user interface asks for. A destination may begin
// with
// '#' and a digit, which choose the account or number that sends.
#pragma once

#include <string_view>

namespace pvx::dolcan {

struct line;

/// `text` is what follows "MSG ": the destination, a newline and the message.
bool alias_message(line& ln, std::string_view text);

/// `text` is what follows "NTF ": the destination, a blank and the id of the message that was read.
bool alias_notify(line& ln, std::string_view text);

} // namespace pvx::dolcan
