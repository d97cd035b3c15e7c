// The timers of a line. Each fires once and raises one event.
#pragma once

#include "model/line.h"

namespace pvx::dolcan {

using line_timer = timer_result(line&);

// Timers that guard a call or a state. Several raise the same event, which means something else in
// each state, so none may outlive what it guards.
line_timer line_incoming_call_noresponse_timeout;
line_timer line_incoming_call_noanswer_forward;
line_timer lne_caller_drop_call_timer;
line_timer line_call_end_timeout_timer;
line_timer lne_indication_tone_timer;
line_timer line_ct_waiting_timeout;

/// Arms one of these in place of whichever is running.
void start_guard_timer(line& ln, milliseconds delay, line_timer* timer);
void stop_guard_timer(line& ln);

/// Lets a line whose call has failed or ended fall idle after half a minute.
void start_call_end_timer(line& ln);

// Events that a handler wants raised in the state that it leads to.
line_timer line_hook_off_timer;
line_timer line_hook_on_timer;
line_timer line_hook_flash_timer;
line_timer line_transfer_ex_timer;
line_timer mode4_lne_retrieve_timer;
line_timer mode4_lne_held_timer;

/// Runs the timer as soon as the current event is over.
void defer(line& ln, line_timer* timer);

/// Ends the current call and leaves the state alone.
line_timer lne_bye;

} // namespace pvx::dolcan
