// What the phone does on each message of call control and of its other processes.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

/// Handles one message, which a NUL ends early. One that is not known is only logged.
void process_pvx_info(pvxui& ui, std::string_view line);

} // namespace pvx::ui
