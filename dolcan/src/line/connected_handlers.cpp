// An established call, talked on or held by the far end, and the silence after it.
#include "kernel/log.h"
#include "line/actions.h"
#include "line/handlers.h"
#include "line/timers.h"
#include "model/phone.h"
#include "sip/call_requests.h"
#include "sip/dtmf.h"
#include "sip/media.h"

namespace pvx::dolcan {
namespace {

void far_end_hung_up(line& ln)
{
    report_far_end_gone(ln);
    report_record(ln, close_record(ln));
    drop_current_call(ln);
}

} // namespace

int on_connected_lue_hook_off(line& ln)
{
    if (call* transferee = ln.cur_call ? call_to_transfer(ln) : nullptr) {
        transfer_attended(ln, *transferee);
        line_ui_cmd(ln, "idle");
        line_show_pending_call(ln);
        return 0;
    }
    return on_held_lue_hook_off(ln);
}

int on_connected_lue_input(line& ln)
{
    phone_dtmf(phone_of(ln), ln);
    return 0;
}

int on_connected_lue_t38(line& ln)
{
    if (!ln.t38 || (ln.cur_call && phone_reinvite(phone_of(ln), *ln.cur_call, reinvite_mode::t38)))
        return 0;
    log_info("T38 reinvite failed!");
    return -1;
}

int on_connected_lne_call_end(line& ln)
{
    far_end_hung_up(ln);
    if (settings.gi_auto_idle != 0ms)
        start_guard_timer(ln, settings.gi_auto_idle, line_call_end_timeout_timer);
    return 0;
}

int on_connected_retrieve_fail(line& ln)
{
    announce(ln, {.standard = {"display CALL END"}});
    report_record(ln, close_record(ln));
    announce(ln, {.standard = {"bz"}, .old_ui = {"REASON CALLEND", "hu"}});
    hang_up(ln);
    return 0;
}

int on_connected_lne_held(line& ln)
{
    if (!ln.cur_call)
        return -1;
    phone_disable_media(phone_of(ln), *ln.cur_call);
    if (settings.gi_lc_music_on_hold)
        announce(ln, {.standard = {"music"}});
    return 0;
}

int on_connected_lne_refresh(line& ln)
{
    announce(ln, {.standard = {callstate_message(ln)}, .state_body = call_details(ln)});
    line_show_pending_call(ln);
    report_used(ln);
    return 0;
}

int on_connected_lne_gen_indication_tone(line& ln)
{
    line_ui_cmd(ln, "tonef5");
    return 0;
}

int on_held_lue_hook_off(line& ln)
{
    report_idle(ln, close_record(ln));
    hang_up(ln);
    return 0;
}

int on_held_lne_retrieve(line& ln)
{
    if (!ln.cur_call)
        return -1;
    announce(ln, {.standard = {"ss"}, .state_body = call_details(ln) + '\n'});
    phone_enable_media(phone_of(ln), *ln.cur_call);
    return 0;
}

int on_held_lne_call_end(line& ln)
{
    far_end_hung_up(ln);
    start_call_end_timer(ln);
    return 0;
}

int on_call_end_lue_hook_off(line& ln)
{
    report_idle(ln);
    hang_up(ln);
    return 0;
}

int on_call_end_lne_disconnect(line& ln)
{
    stop_guard_timer(ln);
    return 0;
}

} // namespace pvx::dolcan
