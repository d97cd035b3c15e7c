// From page to page: forward to an address, back through the history, and out of the browser.
//
// A page that cannot be fetched or run ends on the error screen, and that is no failure here:
// false means that there was no page to ask for, and that nothing has changed.
#pragma once

#include "browser/page/load.h"

namespace pvx::ui {

/// An address of nothing stands for the current action.
using page_address = std::optional<std::string_view>;

/// Opens the address, or the default page for an empty one. Its query becomes the URL parameters,
/// and ".xml" is added where it is missing.
bool browser_open(browser& b, std::string_view address);

bool browser_get_page(browser& b, page_address address, history_fill fill = history_fill::push);
bool browser_post_page(browser& b, page_address address, history_fill fill = history_fill::push);

/// Posts to the page that is current in the history, whose entry `refill` brings up to date.
bool browser_current_page(browser& b, bool refill);

/// Gets the address with the key as its parameter "key".
bool browser_get_page_with_key(browser& b, std::string_view address, std::string_view key);

/// Hands the key to the page or the file that the screen's OnKeyPress attribute names.
bool browser_refresh_page(browser& b, std::string_view key);

/// Goes back to the page that the action names, or by one page, or out of the browser.
bool browser_prev_page(browser& b, history_fill fill = history_fill::none);

/// Starts over at the default page or else at the first one, and exits when that fails.
void browser_default_page(browser& b);

/// Shows the browser's message for three seconds.
void browser_error_page(browser& b, std::string_view state_name = "ERROR STATE");

/// Closes the browser and, without the exit filter, ends the program with the exit code.
void browser_exit(browser& b);

/// Adds a URL parameter; false when there is no room.
bool browser_add_param(browser& b, std::string_view name, std::string_view value);

} // namespace pvx::ui
