// The end of a call, and the way back to the idle screen.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

/// "CALL END" and the busy tone, for a call that was never placed.
void pvxui_to_release_call_state(pvxui& ui);

/// Hangs up and returns to idle.
void pvxui_clear_call(pvxui& ui);

/// Returns to idle when call control is there already.
void idle_clear_call(pvxui& ui);

/// Gives a user who is still listening some time to hang up first.
void pvxui_call_released(pvxui& ui);

} // namespace pvx::ui
