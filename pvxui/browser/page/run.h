// Running a page: its elements in order. Any of them may close the browser or load another page;
// the rest of this one is then left unrun.
#pragma once

#include "browser/page/load.h"

namespace pvx::ui {

/// Loads and runs an entry. False asks for the error screen, with the browser's message.
bool browser_exec_buf(browser& b, const std::string& entry, history_fill fill);

/// Runs a page of exec, in which nothing is shown.
void process_common(browser& b, const page_element& root);

/// Runs the page bound to the event, if any. False when that has left the current page.
bool process_exec(browser& b, std::string_view event);

} // namespace pvx::ui
