// Bringing the phone logic up.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

/// Reads the settings, opens display, sockets and devices, and enters the idle state. False, with
/// the reason on standard error, when something that the phone needs could not be opened.
bool pvxui_init(pvxui& ui);

/// "-p PREFIX" or "--prefix PREFIX" replaces the stored prefix of a LAN phone.
void read_command_line(pvxui& ui, std::span<const std::string_view> arguments);

} // namespace pvx::ui
