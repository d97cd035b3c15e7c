// The browser's six states: putting a screen on the display, and what each key does there.
#pragma once

#include "browser/browser_object.h"

namespace pvx::ui {

/// Gives the browser its own copies of the tables that can be changed.
void install_states(browser& b);

/// Replaces the event's handler for menus, displays and edits. False when one of them has no row
/// for the event.
bool browser_register_event_callback(browser& b, std::string_view event,
                                     ui_event_handler<browser> handler);

// These make the screen current and, while the browser is visible, draw it and enter its state.

/// The lines are the title and the items.
void show_menu(browser& b, browser_screen screen, menu_lines lines);
void show_text(browser& b, browser_screen screen, std::string_view text);

/// Enters the state of the current screen, or starts its time-out anew.
void load_screen_state(browser& b, std::string_view state_name);

} // namespace pvx::ui
