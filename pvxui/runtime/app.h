// The frame of the process: its preparation and its one event loop.
//
// The loop owns nothing: timers, registrations and tasks belong to those who made them and end with
// them. So a program that has been destroyed leaves an empty loop, and a test can build another.
#pragma once

#include "common/bytes.h"
#include "common/clock.h"

#include <optional>

namespace pvx::ui {

/// For main: the debug socket, the crash report, the end on SIGQUIT, no end on SIGPIPE, and the
/// exit handler. The loop itself works without it. The name must be a literal.
void app_init(std::string_view program_name);

/// One turn: what is ready now, the timers that are due, then one wait and what that brings.
void app_turn();

/// Turns until app_quit, and returns the low 8 bits of its code.
int app_run();

void app_quit(int code);

/// One pass that never waits, for a caller with a loop of its own; gives the time to the next
/// timer.
std::optional<duration> _app_schedule();

/// One datagram to the address in DEBUG_SERVER, when that is set.
void send_debug_message(byte_view data);

} // namespace pvx::ui
