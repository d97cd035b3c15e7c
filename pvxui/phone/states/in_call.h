// A call, from the moment it rings or its number is sent until the line is idle again: its screens
// and its keys.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

/// The data is "number,name)".
int pvxui_handle_incoming_call(pvxui& ui, std::string_view event, std::string_view data);

/// A call has become the active one. The data is "number,name,seconds".
int pvxui_update_call_info(pvxui& ui, std::string_view event, std::string_view data);

/// The call's screen, once a second.
void pvxui_update_call_time(pvxui& ui);

/// A text from call control, which stays until the next event.
int pvxui_display_text(pvxui& ui, std::string_view event, std::string_view text);

/// The status text has changed. The call screen shows it at its next refresh; the text with which
/// call control ended a call has none, so it is drawn again with the status beneath.
void pvxui_show_status_line(pvxui& ui);

/// Sends the key to the other party, in the voice path or through call control.
void pvxui_send_dtmf(pvxui& ui, std::string_view key);
int dtmf_key_press(pvxui& ui, std::string_view event, std::string_view key);

/// Sends the command of the Enter, hold, conference, flash or transfer key.
int pvxui_send_key(pvxui& ui, std::string_view event, std::string_view key);

void mutekey_pressed(pvxui& ui);

} // namespace pvx::ui
