// Start-up and the event loop of call control.
#pragma once

#include "app/command_line.h"
#include "model/app.h"

namespace pvx::dolcan {

enum class start_result {
    running,
    failed, // the process stays, idle, so that its supervisor does not restart it in a loop
    fatal,  // the process ends
};

/// Builds the phone from the start-up record or the store, and opens its links.
start_result app_init(app& ap, const app_config& config);

/// One turn of the event loop: waits once, and runs whatever is ready or due.
void app_turn(app& ap);

[[noreturn]] void app_run(app& ap);

} // namespace pvx::dolcan
