// The report of a crash: its kind and a back-trace on standard error, before the signal ends the
// process in the usual way.
#pragma once

namespace pvx::ui {

/// For SIGILL, SIGSEGV, SIGABRT and SIGBUS.
void signal_handler_init();

} // namespace pvx::ui
