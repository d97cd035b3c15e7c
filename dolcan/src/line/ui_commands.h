// What the user interface says to a line: hook and key commands, text messages, and free text,
// which is a number to dial or a DTMF key.
#pragma once

#include "model/line.h"

namespace pvx::dolcan {

/// Acts on one datagram or console line, as it was received.
void line_process_command(line& ln, std::string_view message);

} // namespace pvx::dolcan
