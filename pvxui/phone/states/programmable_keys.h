// The seven keys to which the store can give a new meaning. For the key group K, K_REDEFINE=1
// switches that on, and K_REDEFINE_MODE says what the key does before a call: "PREFIX" puts
// K_PREFIX_NUM in front of the next number, and "SPEED_DIAL" dials K_SPEED_DIAL_NUM. During a call
// the key sends K_CALLING_FUN_NUM.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

enum class key_situation { idle, dialling, calling };

/// Does what the key of this event has been programmed to; false when it has not been.
bool run_programmed_key(pvxui& ui, key_situation situation, std::string_view event);

// The same as handlers, with which a key that is not programmed keeps the meaning on its cap.
int programmable_key_in_idle_state(pvxui& ui, std::string_view event, std::string_view key);
int programmable_key_in_dial_state(pvxui& ui, std::string_view event, std::string_view key);
int programmable_key_in_calling_state(pvxui& ui, std::string_view event, std::string_view key);

/// Forgets the prefix, which has been used or has waited too long for its number.
void drop_prefix(pvxui& ui);

} // namespace pvx::ui
