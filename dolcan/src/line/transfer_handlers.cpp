// Transferring a call. The transfer key holds it and the user dials the target. Hanging up before
// the target has answered transfers it blind, and afterwards attended.
#include "line/actions.h"
#include "line/handlers.h"
#include "model/phone.h"
#include "sip/call_requests.h"

namespace pvx::dolcan {

int on_connected_lue_transfer(line& ln)
{
    const call* held =
        ui_speaks(ui_dialect::old_ui) ? nullptr : hold_current_call(ln, list_end::head);
    if (!held)
        return -1;
    request_transfer(ln, *held);
    announce(ln, {.standard = {"LED:ON", "dial", "dl"}, .state_body = "reason: transfer\n"});
    return 0;
}

int on_dial_lue_transfer(line& ln)
{
    const call* held = pending_call(ln, pending_kind::held);
    if (!held)
        return -1;
    request_transfer(ln, *held);
    return 0;
}

int on_ct_dial_lue_input(line& ln)
{
    accept_number(ln);
    open_transfer_window(ln);
    return 0;
}

int on_ct_dial_lue_transfer(line& ln)
{
    return move_on_if(!ui_speaks(ui_dialect::old_ui) && return_to_call(ln, call_to_transfer(ln)));
}

int on_ct_waiting_lue_hook_off(line& ln)
{
    if (call* transferee = call_to_transfer(ln)) {
        transfer_blind(ln, *transferee, ln.dial_number);
        report_idle(ln);
    } else {
        line_ui_cmd(ln, "idle");
        line_show_pending_call(ln);
    }
    hang_up(ln);
    return 0;
}

int on_ct_waiting_lne_ct_wt_timeout(line& ln)
{
    cut_at_dial_key(ln);
    if (!place_call(ln))
        return -1;
    report_connecting(ln);
    return 0;
}

int on_dialing_lue_transfer(line& ln)
{
    call* transferee = call_to_transfer(ln);
    if (!transferee)
        return -1;

    // The call to the target is given up only once the way back is sure.
    std::unique_ptr<call> consultation = line_take_current_call(ln);
    if (!return_to_call(ln, transferee)) {
        if (consultation) // still the line's call, or none before dialling
            line_set_current_call(ln, std::move(consultation));
        return -1;
    }
    phone_cancel(phone_of(ln), std::move(consultation));
    return 0;
}

int on_idle_lne_local_ring(line& ln)
{
    announce(ln, {.standard = {"rg1", "display TRANSFER FAILED"}});
    return 0;
}

int on_local_ringing_lue_hook_on(line& ln)
{
    if (take_back(ln, ln.cur_call.get())) {
        announce(ln, {.standard = {"ss", "dial"}});
        report_call_taken_back(ln);
        return 0;
    }
    // The call is held or gone now, and nothing else would ever stop the ringing.
    line_raise(ln, line_event::lne_call_end);
    return -1;
}

int on_local_ringing_lne_call_end(line& ln)
{
    announce(ln, {.standard = {"ss"}, .old_ui = {"hu"}});
    report_idle(ln);
    drop_current_call(ln);
    return 0;
}

} // namespace pvx::dolcan
