// Placing a call: opening the input field for the number, and sending the number to call control.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

/// Call control wants a number.
void pvxui_start_dial(pvxui& ui);

/// Opens the input field with the keys already in it, which become dial_buf.
void open_number_input(pvxui& ui, std::string_view keys);

/// Sends the number, after the hot line, a pending prefix and the dial plan have had their say. No
/// number, or Enter or '#' alone, offers the last number again. False when it could not be sent.
bool pvxui_dial(pvxui& ui, std::string_view number);

/// The same for typed keys, which may begin with a star code that has already run.
void pvxui_dial_filter_start_cmd(pvxui& ui, std::string_view number);

/// Takes the line and dials, for another process of the phone.
int pvxui_app_dial(pvxui& ui, std::string_view event, std::string_view number);

/// The same for a key that stands for a whole number.
void dial_for_user(pvxui& ui, std::string_view number);

/// False when there is no hot line.
bool dial_hot_line(pvxui& ui);

} // namespace pvx::ui
