// The keys of a phone at rest. A digit starts a call, except on a phone that cannot call: there the
// keys are star codes.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

int key_press_in_idle_state(pvxui& ui, std::string_view event, std::string_view key);
int pound_key_press_in_idle_state(pvxui& ui, std::string_view event, std::string_view key);
int enter_key_press_in_idle_state(pvxui& ui, std::string_view event, std::string_view key);
void redial_key_press_in_idle_state(pvxui& ui);

/// Starts a call with the key; an unregistered phone only collects it, and gives -1.
int pvxui_handfree_dial(pvxui& ui, std::string_view event, std::string_view key);

} // namespace pvx::ui
