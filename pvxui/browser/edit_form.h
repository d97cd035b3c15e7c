// The form of an edit page: its fields are asked one after the other, and posted after the last.
#pragma once

#include "browser/browser_object.h"

namespace pvx::ui {

/// Makes the screen current and asks its first field.
void show_form(browser& b, browser_screen screen);

/// The current field takes the text. False when the form could not be posted; the browser has
/// then gone back.
bool take_field(browser& b, std::string_view input);

/// The same for the Enter key on an empty field, which always posts to the action.
bool take_empty_field(browser& b);

/// False on the first field.
bool ask_previous_field(browser& b);

} // namespace pvx::ui
