// The doors through which messages come in: call control's datagram socket, and the named pipe of
// the phone's other processes.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

constexpr std::string_view control_socket_path = "/tmp/.pvxui";
constexpr std::string_view info_pipe_path = "/etc/ipin";

bool open_control_socket(pvxui& ui);
bool open_info_pipe(pvxui& ui);

/// Also takes call control's messages on UDP port 5005, from anybody.
bool udp_init(pvxui& ui);

} // namespace pvx::ui
