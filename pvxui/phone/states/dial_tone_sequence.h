// With UI_OPMODE=1 a user who does not dial hears the dial tone, then two further tones, and is
// then hung up. DIAL_MODE_EXPIREn and DIAL_MODE_TONEn give the length and the tone of step n.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

void on_dial_tone_in_dial_state(pvxui& ui);
void dial_state_tone_timeout(pvxui& ui);
void stop_dial_state_tone_timer(pvxui& ui);

} // namespace pvx::ui
