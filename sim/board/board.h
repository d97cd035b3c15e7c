// `pvxsim phone`: one whole phone beneath PVX_ROOT, without a terminal. This process is the board:
// it plays the devices, and supervises the gateway, the display, the web server, pvxui and dolcan.
//
// Commands: "hook lifted", "hook down", "stop PART", "start PART" and "reboot".
#pragma once

#include "sim/base/child.h"
#include "sim/board/devices.h"

namespace pvx::sim {

struct board_options {
    audio_chip chip = audio_chip::dsp;
    command_line dolcan{program_beside_this("dolcan")};
    command_line pvxui{program_beside_this("pvxui")};
    command_line dolcan_options{"--syscfg"};
};

/// Runs until a signal ends it.
int run_board(const board_options& options);

} // namespace pvx::sim
