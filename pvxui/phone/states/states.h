// The states of the phone. states.cpp is the whole chart: which handler each state has for each
// event. The handlers are in this folder, by subject.
#pragma once

#include "browser/display/ui_state.h"
#include "phone/pvxui.h"

namespace pvx::ui {

struct phone_state {
    std::string_view name;
    ui_state_table<pvxui> rows;
};

extern const phone_state startup_state;
extern const phone_state idle_state;
extern const phone_state awaiting_input_state;
extern const phone_state awaiting_dialout_state;
extern const phone_state in_calling_state;
extern const phone_state release_call_state;
extern const phone_state awaiting_hangup_state;
extern const phone_state set_contrast_state;
extern const phone_state show_mainmenu_state;

/// Entering the current state again restarts its time-out.
void enter_state(pvxui& ui, const phone_state& state, ui_timeout timeout);

} // namespace pvx::ui
