// Messages to call control, one line in each datagram, and to the phone's other processes.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

/// Fails, with a log line, until call control has sent a datagram and so told its address.
bool pvxctrl_write(pvxui& ui, std::string_view text);

/// Sends the number in the form of the dialling mode, marked when the caller ID is to be hidden.
/// One that call control would take for a command is refused.
bool pvxctrl_write_dial_digit(pvxui& ui, std::string_view number);

/// Hangs up.
void hand_up(pvxui& ui);

/// Writes a line into a named pipe that has a reader.
bool fifo_write(std::string_view path, std::string_view text);
bool ccpctrl_write(std::string_view text);

/// One datagram to a Unix socket.
bool pvxui_send_data(std::string_view path, std::string_view data);

/// Logs errno for a socket of the link.
void log_link_error(const pvxui& ui, int sock, source_place place = source_place::here());

} // namespace pvx::ui
