// The state tables of a line: the default set, and the five operating modes that adapt the phone to
// servers which do part of the call handling themselves.
#pragma once

#include "kernel/state.h"
#include "model/line.h"

namespace pvx::dolcan {

extern const state_handle<line> default_line_state_handle;

/// Runs after every event that a table has accepted.
void line_after_event(line& ln);

/// The tables of operating mode 1 to 5; the default ones for any other number.
const state_handle<line>& line_state_handle_for(int mode);

} // namespace pvx::dolcan
