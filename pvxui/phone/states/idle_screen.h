// The screen of a phone at rest: the clock, whose phone it is, and whatever needs attention.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

/// Draws the screen, and stays in the state until it is time to draw it again.
void pvxui_update_time(pvxui& ui);
void startup_update_time(pvxui& ui);

/// Whether the text display, which alternates missed calls and voice mail, shows the second.
bool shows_voice_mail_line(const pvxui& ui);

/// Date and time in the phone's time zone.
std::string gettime(const pvxui& ui, std::time_t when);

} // namespace pvx::ui
