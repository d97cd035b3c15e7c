// The arrow keys: the volume during a call, and the contrast and the ring's volume in idle. Each
// change shows a bar, and is saved when the call or the adjusting ends.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

/// Left and right change the volume of what is heard, and show it above the screen for a second.
int set_volume(pvxui& ui, std::string_view event, std::string_view key);

/// The same for the up and down keys of the text display.
int belmor_set_volume(pvxui& ui, std::string_view event, std::string_view key);

void set_vol_timeout(pvxui& ui);

int set_lcd_contrast(pvxui& ui, std::string_view event, std::string_view key);
int set_cid_ring_volume(pvxui& ui, std::string_view event, std::string_view key);
void contrast_esc(pvxui& ui);

/// Sets the stored contrast at the start.
void init_lcd_contrast(pvxui& ui);

void save_changed_levels(pvxui& ui);

} // namespace pvx::ui
