// What the phone asks of the board's system: ending and starting programs, erasing the
// configuration flash, and a reboot.
#pragma once

#include <optional>
#include <string_view>
#include <sys/types.h>

namespace pvx::ui {

/// Signals every process whose program has this name.
void killall(std::string_view name, int signal);

/// Starts the command, looking among the phone's applications when it is no program itself.
std::optional<pid_t> exec_command(std::string_view command);

/// Overwrites the configuration partitions with zeros; the first that fails ends it.
bool reset();

bool reboot_device();

} // namespace pvx::ui
