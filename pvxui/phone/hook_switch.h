// Taking and giving up the line: the hook switch under the handset, and the speaker key.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

constexpr std::string_view hook_switch_path = "/dev/hookflash";

bool open_hook_switch(pvxui& ui);

/// Tries each second to get back a switch that has hung up.
void reopen_hook_switch(pvxui& ui);

/// The handset has been down for too long to be a flash.
void hf_timeout(pvxui& ui);

/// The speaker key answers a ringing call, and otherwise switches hands-free on and off.
void skkey_press(pvxui& ui);

/// Switches the loudspeaker on for a user who has not lifted the handset.
void use_speaker_if_on_hook(pvxui& ui);

} // namespace pvx::ui
