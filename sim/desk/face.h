// Phones on a terminal: their displays, lamps, hooks and sounds, and the keyboard as their keys.
#pragma once

#include "sim/base/event_loop.h"

namespace pvx::sim {

struct shown_phone {
    std::string label;
    std::string root;
};

/// One sentence that says why this terminal will not do; nothing when it will.
std::optional<std::string> terminal_problem();

/// Runs the loop with the phones side by side until the user quits, and restores the terminal.
void show_phones(event_loop& loop, const std::vector<shown_phone>& phones, std::string_view hint);

} // namespace pvx::sim
