// What the LEDs and icons say about the line: hands-free, in use, on hold, messages waiting.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

void show_handfree(pvxui& ui);

void blink_inuse_led(pvxui& ui, milliseconds period);

/// After a ring, the in-use LED shows a held call or the handset again.
void restore_inuse_led(pvxui& ui);

/// Call control's "ON", "OFF" or "BLINK [lit dark]", with the times in milliseconds.
void set_hold_indicator(pvxui& ui, std::string_view request);

void set_message_waiting(pvxui& ui, bool waiting);

/// The user has looked at the missed calls.
void clear_missed_calls(pvxui& ui);

} // namespace pvx::ui
