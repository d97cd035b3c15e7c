// Operating modes 1 to 4.
#include "line/mode_handlers.h"
#include "kernel/log.h"
#include "line/actions.h"
#include "line/timers.h"
#include "model/phone.h"
#include "sip/call_requests.h"
#include "sip/dtmf.h"
#include "sipstack/message.h"

namespace pvx::dolcan {
namespace {

/// These modes transfer a held call whether or not the transfer key has held it.
call* held_call(const line& ln)
{
    call* requested = call_to_transfer(ln);
    return requested ? requested : pending_call(ln, pending_kind::held);
}

} // namespace

int on_mode1_ct_dial_lue_input(line& ln)
{
    ln.dial_number = ln.input;
    return on_ct_waiting_lue_hook_off(ln);
}

int on_mode2_dial_lue_input(line& ln)
{
    accept_number(ln);
    if (held_call(ln))
        open_transfer_window(ln);
    else if (place_call(ln))
        report_connecting(ln);
    else
        return -1;
    return 0;
}

int on_mode2_dialing_lue_hook_off(line& ln)
{
    call* transferee = held_call(ln);
    if (!transferee)
        return on_remote_ringing_lue_hook_off(ln);
    hang_up_and_transfer(ln, transferee);
    return 0;
}

int on_mode2_connected_lue_transfer(line& ln)
{
    call* transferee = held_call(ln);
    if (!transferee || !ln.cur_call)
        return -1;
    transfer_attended(ln, *transferee);
    announce(ln, {.standard = {"idle"}});
    line_show_pending_call(ln);
    return 0;
}

int on_mode2_connected_lue_conf(line& ln)
{
    const call* held = held_call(ln);
    if (!held || !held->dialog || !ln.cur_call)
        return -1;
    const std::string bridge = format("conf_%s", user_of(held->dialog->local_uri));
    if (!phone_refer(phone_of(ln), *ln.cur_call, bridge, call_replaces_text(*held))) {
        log_info("conference refer failed!");
        return -1;
    }
    ln.transfer_flag = transfer_kind::conference;
    return 0;
}

int on_mode3_connected_lue_transfer(line& ln)
{
    if (held_call(ln))
        return on_mode2_connected_lue_transfer(ln);
    defer(ln, line_transfer_ex_timer);
    return -1;
}

int on_mode4_connected_lue_hook_flash(line& ln)
{
    ln.flash_flag = true;
    return move_on_if(phone_flashhook(phone_of(ln), ln));
}

int on_mode4_refer_lue_input(line& ln)
{
    if (!ln.cur_call)
        return -1;
    accept_number(ln);
    phone& ph = phone_of(ln);
    phone_refer(ph, *ln.cur_call, ln.dial_number, {}, ph.proxy);
    announce(ln, {.standard = {"ss", "display REFERING"}});
    return 0;
}

int mode4_on_connected_lne_held(line& ln)
{
    defer(ln,
          std::exchange(ln.flash_flag, false) ? mode4_lne_retrieve_timer : mode4_lne_held_timer);
    return 0;
}

int mode4_on_connected_lne_retrieve(line& ln)
{
    if (call_to_transfer(ln))
        return on_mode2_connected_lue_transfer(ln);
    hang_up(ln);
    return 0;
}

int mode4_on_idle_in_held_lne_call_in(line& ln)
{
    ln.flash_flag = false;
    if (ln.cur_call && answer_call(*ln.cur_call))
        return 0;
    hang_up(ln);
    return -1;
}

} // namespace pvx::dolcan
