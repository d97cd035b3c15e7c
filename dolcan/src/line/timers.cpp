#include "line/timers.h"

#include "kernel/log.h"
#include "model/app.h"
#include "sip/call_requests.h"

namespace pvx::dolcan {
namespace {

using enum line_event;

constexpr milliseconds call_end_timeout = 30s;

constexpr line_timer* guard_timers[] = {
    line_incoming_call_noresponse_timeout,
    line_incoming_call_noanswer_forward,
    lne_caller_drop_call_timer,
    line_call_end_timeout_timer,
    lne_indication_tone_timer,
    line_ct_waiting_timeout,
};

timer_result fire(line& ln, line_event event)
{
    line_raise(ln, event);
    return timer_result::done;
}

} // namespace

timer_result line_incoming_call_noresponse_timeout(line& ln)
{
    return fire(ln, local_timeout);
}

timer_result line_incoming_call_noanswer_forward(line& ln)
{
    return fire(ln, noanswer_forward);
}

timer_result lne_caller_drop_call_timer(line& ln)
{
    return fire(ln, caller_drop);
}

timer_result line_call_end_timeout_timer(line& ln)
{
    return fire(ln, local_timeout);
}

timer_result lne_indication_tone_timer(line& ln)
{
    return fire(ln, local_timeout);
}

timer_result line_ct_waiting_timeout(line& ln)
{
    return fire(ln, ct_wt_timeout);
}

void start_guard_timer(line& ln, milliseconds delay, line_timer* timer)
{
    stop_guard_timer(ln);
    ktimer_set(timers_of(ln), delay, timer, ln);
}

void stop_guard_timer(line& ln)
{
    for (line_timer* timer : guard_timers)
        ktimer_reset(timers_of(ln), timer, ln);
}

void start_call_end_timer(line& ln)
{
    start_guard_timer(ln, call_end_timeout, line_call_end_timeout_timer);
}

timer_result line_hook_off_timer(line& ln)
{
    log_checkpoint();
    return fire(ln, lue_hook_off);
}

timer_result line_hook_on_timer(line& ln)
{
    log_checkpoint();
    return fire(ln, lue_hook_on);
}

timer_result line_hook_flash_timer(line& ln)
{
    return fire(ln, lue_hook_flash);
}

timer_result line_transfer_ex_timer(line& ln)
{
    return fire(ln, lue_transfer_ex);
}

timer_result mode4_lne_retrieve_timer(line& ln)
{
    return fire(ln, lne_retrieve);
}

timer_result mode4_lne_held_timer(line& ln)
{
    return fire(ln, mode4_held);
}

void defer(line& ln, line_timer* timer)
{
    ktimer_set(timers_of(ln), 0ms, timer, ln);
}

timer_result lne_bye(line& ln)
{
    stop_guard_timer(ln);
    phone_bye(phone_of(ln), line_take_current_call(ln));
    return timer_result::done;
}

} // namespace pvx::dolcan
