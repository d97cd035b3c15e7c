// The language of the display, from the store's LANG.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

/// Chooses the locale and its message catalogue.
void set_language();

/// At the start. The text display knows only English and Slovenian, and watches LANG for changes.
void init_language(pvxui& ui);

void detect_language_timeout(pvxui& ui);

/// Whether the text display writes the date and time the Slovenian way.
bool uses_slovenian_daytime(const pvxui& ui);

} // namespace pvx::ui
