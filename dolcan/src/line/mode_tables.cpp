// Each operating mode lists only the states in which it differs from the default table.
#include "line/mode_handlers.h"
#include "line/tables.h"

namespace pvx::dolcan {
namespace {

using enum line_event;
using enum line_state;

// Mode 1: a transfer is made as soon as its target is dialled.

constexpr state_op<line> mode1_ct_dial_state_op_array[] = {
    {lue_hook_off, on_ct_dial_lue_hook_off, idle},
    {lue_input, on_mode1_ct_dial_lue_input, idle},
    {lue_transfer, on_ct_dial_lue_transfer, connected},
};

constexpr state_entry<line> mode1_line_state_entry[] = {
    {ct_dial, mode1_ct_dial_state_op_array},
};

// Mode 2: the server makes transfers and conferences on REFER.

constexpr state_op<line> start_in_progress_state_op_array[] = {
    {lue_hook_on, on_idle_error_lue_hook_on, start_in_progress},
    {lne_connect, on_idle_error_lne_connect, idle},
    {lne_call_in, on_idle_lne_call_in, ringing},
    {lne_disconnect, on_idle_lne_disconnect, idle_error},
    {lne_auth, on_idle_error_lne_auth, registry_failed},
    {lne_reauth, on_idle_error_lne_reauth, registry_failed},
    {lne_errid, on_idle_error_lne_errid, registry_failed},
    {registry_fail, on_registry_fail, registry_failed},
    {hw_fail, on_hw_fail, hw_failed},
};

constexpr state_op<line> mode2_idle_state_op_array[] = {
    {lue_hook_on, on_idle_lue_hook_on, dial},
    {lne_disconnect, on_idle_lne_disconnect, idle_error},
    {lne_call_in, on_idle_lne_call_in, ringing},
    {lne_refresh, on_idle_lne_refresh, idle},
    {lne_local_ring, on_idle_lne_local_ring, ct_failed},
    {lue_logout, on_idle_lue_logout, logout},
    {lne_retrieve, on_idle_lne_retrieve, retrieving},
    {registry_fail, on_registry_fail, registry_failed},
};

constexpr state_op<line> registry_failed_state_op_array[] = {
    {lne_auth, on_idle_error_lne_auth, registry_failed},
    {lne_reauth, on_idle_error_lne_reauth, registry_failed},
    {lne_errid, on_idle_error_lne_errid, registry_failed},
    {lne_connect, on_idle_error_lne_connect, idle},
    {lue_hook_on, on_idle_error_lue_hook_on, registry_failed},
    {lne_disconnect, on_idle_lne_disconnect, idle_error},
    {hw_fail, on_hw_fail, hw_failed},
};

constexpr state_op<line> mode2_dial_state_op_array[] = {
    {lue_hook_off, on_dial_lue_hook_off, idle},
    {lue_input, on_mode2_dial_lue_input, dialing},
    {lne_disconnect, on_dial_lne_disconnect, dial_error},
    {lue_hold, on_dial_lue_hold, connected},
    {lue_hook_flash, on_dial_lue_hook_flash, connected},
    {lue_retrieve, on_dial_lue_hook_flash, connected},
    {lue_transfer, on_dial_lue_transfer, ct_dial},
    {lne_refresh, on_dial_lne_refresh, dial},
    {lne_retrieve, on_dial_lne_retrieve, connected},
};

constexpr state_op<line> mode2_dialing_state_op_array[] = {
    {lue_hook_off, on_mode2_dialing_lue_hook_off, idle},
    {lne_timeout, on_dialing_lne_timeout, call_end},
    {lne_remote_busy, on_dialing_lne_remote_busy, remote_busy},
    {lne_remote_ringing, on_dialing_lne_remote_ringing, remote_ringing},
    {lne_remote_in_prog, on_dialing_lne_remote_in_prog, remote_in_prog},
    {lne_remote_answer, on_dialing_lne_remote_answer, connected},
    {lue_hook_flash, on_dialing_lue_hook_flash, dialing},
    {lue_transfer, on_dialing_lue_transfer, connected},
    {ct_wt_timeout, on_ct_waiting_lne_ct_wt_timeout, dialing},
};

constexpr state_op<line> mode2_connected_state_op_array[] = {
    {lue_hook_off, on_connected_lue_hook_off, idle},
    {lue_input, on_connected_lue_input, connected},
    {lne_call_end, on_connected_lne_call_end, call_end},
    {lue_hold, on_connected_lue_hold, holding},
    {lue_hook_flash, on_connected_lue_hook_flash, dial},
    {lue_retrieve, on_connected_lue_hook_flash, dial},
    {lue_transfer, on_mode2_connected_lue_transfer, idle},
    {lue_local_conf, on_mode2_connected_lue_conf, connected},
    {lne_held, on_connected_lne_held, held},
    {lne_refresh, on_connected_lne_refresh, connected},
};

constexpr state_op<line> mode2_conf_waiting_state_op_array[] = {
    {lne_success, on_mode2_conf_waiting_lne_success, connected},
    {lne_fail, on_mode2_conf_waiting_lne_fail, connected},
};

constexpr state_entry<line> mode2_line_state_entry[] = {
    {start_in_progress, start_in_progress_state_op_array},
    {idle, mode2_idle_state_op_array},
    {registry_failed, registry_failed_state_op_array},
    {dial, mode2_dial_state_op_array},
    {dialing, mode2_dialing_state_op_array},
    {connected, mode2_connected_state_op_array},
    {conf_waiting, mode2_conf_waiting_state_op_array},
};

// Mode 3: the transfer key both starts and completes an attended transfer.

constexpr state_op<line> mode3_connected_state_op_array[] = {
    {lue_hook_off, on_connected_lue_hook_off, idle},
    {lue_input, on_connected_lue_input, connected},
    {lne_call_end, on_connected_lne_call_end, call_end},
    {lue_hold, on_connected_lue_hold, holding},
    {lue_hook_flash, on_connected_lue_hook_flash, dial},
    {lue_retrieve, on_connected_lue_hook_flash, dial},
    {lue_transfer, on_mode3_connected_lue_transfer, idle},
    {lue_transfer_ex, on_mode3_connected_lue_transfer_ex, ct_dial},
    {lne_held, on_connected_lne_held, held},
    {lne_refresh, on_connected_lne_refresh, connected},
    {lue_local_conf, on_connected_lue_local_conf, local_conf},
};

constexpr state_entry<line> mode3_line_state_entry[] = {
    {connected, mode3_connected_state_op_array},
};

// Mode 4: the hook flash goes to the server, which holds and hands back calls.

constexpr state_op<line> mode4_idle_in_held_state_op_array[] = {
    {lue_hook_on, on_idle_lue_hook_on, dial},
    {lne_disconnect, on_idle_lne_disconnect, idle_error},
    {lne_call_in, mode4_on_idle_in_held_lne_call_in, connected},
    {lne_local_ring, on_idle_lne_local_ring, ct_failed},
    {lne_connect, on_idle_lne_connect, idle},
    {lue_logout, on_idle_lue_logout, logout},
    {lne_retrieve, on_idle_lne_retrieve, retrieving},
};

constexpr state_op<line> mode4_refer_state_op_array[] = {
    {lue_hook_off, on_dial_lue_hook_off, idle},
    {lue_input, on_mode4_refer_lue_input, refer},
    {lne_disconnect, on_dial_lne_disconnect, dial_error},
    {lne_remote_busy, on_dialing_lne_remote_busy, remote_busy},
    {lne_call_end, on_connected_lne_call_end, call_end},
};

constexpr state_op<line> mode4_connected_state_op_array[] = {
    {lue_hook_off, on_connected_lue_hook_off, idle},
    {lue_input, on_connected_lue_input, connected},
    {lne_call_end, on_connected_lne_call_end, call_end},
    {lue_hold, on_connected_lue_hold, holding},
    {lue_hook_flash, on_mode4_connected_lue_hook_flash, connected},
    {lne_held, on_connected_lne_held, held},
    {lne_retrieve, mode4_on_connected_lne_retrieve, idle_in_held},
    {lne_refresh, on_connected_lne_refresh, connected},
};

constexpr state_entry<line> mode4_line_state_entry[] = {
    {idle_in_held, mode4_idle_in_held_state_op_array},
    {refer, mode4_refer_state_op_array},
    {connected, mode4_connected_state_op_array},
};

// Mode 5: one held call at most; the server transfers when the phone ends both legs.

constexpr state_op<line> mode5_dial_state_op_array[] = {
    {lue_hook_off, on_dial_lue_hook_off, idle},
    {lue_input, mode5_on_dial_lue_input, dialing},
    {lne_disconnect, on_dial_lne_disconnect, dial_error},
    {lue_hold, on_dial_lue_hold, connected},
    {lue_hook_flash, on_dial_lue_hook_flash, connected},
    {lue_transfer, on_dial_lue_transfer, ct_dial},
    {lne_refresh, on_dial_lne_refresh, dial},
    {lne_retrieve, on_dial_lne_retrieve, connected},
    {lne_invite_fail, mode5_on_dial_lne_invite_fail, connected},
};

constexpr state_op<line> mode5_dialing_state_op_array[] = {
    {lue_hook_off, on_dialing_lue_hook_off, idle},
    {lne_timeout, on_dialing_lne_timeout, call_end},
    {lne_remote_busy, on_dialing_lne_remote_busy, remote_busy},
    {lne_remote_ringing, on_dialing_lne_remote_ringing, remote_ringing},
    {lne_remote_in_prog, on_dialing_lne_remote_in_prog, remote_in_prog},
    {lne_remote_answer, on_dialing_lne_remote_answer, connected},
    {lue_hook_flash, on_dialing_lue_hook_flash, dialing},
    {lue_transfer, on_dialing_lue_transfer, connected},
    {lue_blind_transfer, mode5_on_dialing_lue_blind_transfer, idle},
};

constexpr state_op<line> mode5_remote_ringing_state_op_array[] = {
    {lue_hook_off, on_remote_ringing_lue_hook_off, idle},
    {lne_remote_answer, on_remote_ringing_lne_remote_answer, connected},
    {lne_timeout, on_remote_ringing_lne_timeout, call_end},
    {lne_remote_busy, on_remote_ringing_lne_remote_busy, remote_busy},
    {lue_hook_flash, on_remote_ringing_lue_hook_flash, remote_ringing},
    {lue_transfer, on_remote_ringing_lue_transfer, connected},
    {lue_blind_transfer, mode5_on_remote_ringing_lue_blind_transfer, idle},
};

constexpr state_op<line> mode5_remote_in_prog_state_op_array[] = {
    {lue_hook_off, on_remote_in_prog_lue_hook_off, idle},
    {lne_remote_answer, on_remote_in_prog_lne_remote_answer, connected},
    {lne_timeout, on_remote_in_prog_lne_timeout, call_end},
    {lne_remote_busy, on_remote_in_prog_lne_remote_busy, remote_busy},
    {lue_hook_flash, on_remote_in_prog_lue_hook_flash, remote_in_prog},
    {lue_transfer, on_remote_in_prog_lue_transfer, connected},
    {lue_blind_transfer, mode5_on_remote_in_prog_lue_blind_transfer, idle},
};

constexpr state_op<line> mode5_connected_state_op_array[] = {
    {lue_hook_off, on_connected_lue_hook_off, idle},
    {lue_input, on_connected_lue_input, connected},
    {lne_call_end, on_connected_lne_call_end, call_end},
    {lue_hold, mode5_on_connected_lue_hold, holding},
    {lue_hook_flash, mode5_on_connected_lue_hook_flash, dial},
    {lue_transfer, on_connected_lue_transfer, ct_dial},
    {lne_held, on_connected_lne_held, held},
    {lne_refresh, on_connected_lne_refresh, connected},
    {lue_local_conf, on_connected_lue_local_conf, local_conf},
    {local_timeout, on_connected_lne_gen_indication_tone, connected},
    {lne_remote_busy, mode5_on_connected_lne_remote_busy, remote_busy},
};

constexpr state_op<line> mode5_holding_state_op_array[] = {
    {lue_hold, on_holding_lue_hold, connected},
    {lne_held, on_holding_lne_held, held},
    {lue_hook_off, on_holding_lue_hook_off, idle},
    {lue_hook_flash, on_holding_lue_hook_flash, dial},
    {lne_retrieve, mode5_on_holding_lne_retrieve, connected},
    {lne_call_end, on_holding_lne_call_end, call_end},
    {lne_refresh, mode5_on_holding_lne_refresh, call_end},
    {lne_invite_fail, mode5_on_holding_lne_invite_fail, connected},
    {lne_remote_busy, mode5_on_holding_lne_remote_busy, remote_busy},
};

constexpr state_op<line> mode5_ct_dial_state_op_array[] = {
    {lue_hook_off, on_ct_dial_lue_hook_off, idle},
    {lue_input, mode5_on_ct_dial_lue_input, ct_waiting},
    {lue_transfer, on_ct_dial_lue_transfer, connected},
};

constexpr state_op<line> mode5_ct_waiting_state_op_array[] = {
    {lue_hook_off, mode5_on_ct_waiting_lue_hook_off, idle},
    {lue_blind_transfer, mode5_on_ct_waiting_lue_hook_off, idle},
    {lue_hold, mode5_on_ct_waiting_lue_hook_off, idle},
    {lne_remote_ringing, on_dialing_lne_remote_ringing, ct_waiting},
    {lne_remote_answer, on_remote_ringing_lne_remote_answer, connected},
    {lne_remote_busy, on_remote_ringing_lne_remote_busy, remote_busy},
};

constexpr state_entry<line> mode5_line_state_entry[] = {
    {dial, mode5_dial_state_op_array},
    {dialing, mode5_dialing_state_op_array},
    {remote_ringing, mode5_remote_ringing_state_op_array},
    {remote_in_prog, mode5_remote_in_prog_state_op_array},
    {connected, mode5_connected_state_op_array},
    {holding, mode5_holding_state_op_array},
    {ct_dial, mode5_ct_dial_state_op_array},
    {ct_waiting, mode5_ct_waiting_state_op_array},
};

constexpr state_handle<line> mode1_line_state_handle{mode1_line_state_entry, line_after_event,
                                                     &default_line_state_handle};
constexpr state_handle<line> mode2_line_state_handle{mode2_line_state_entry, line_after_event,
                                                     &default_line_state_handle};
constexpr state_handle<line> mode3_line_state_handle{mode3_line_state_entry, line_after_event,
                                                     &default_line_state_handle};
constexpr state_handle<line> mode4_line_state_handle{mode4_line_state_entry, line_after_event,
                                                     &default_line_state_handle};
constexpr state_handle<line> mode5_line_state_handle{mode5_line_state_entry, line_after_event,
                                                     &default_line_state_handle};

} // namespace

const state_handle<line>& line_state_handle_for(int mode)
{
    switch (mode) {
    case 1:
        return mode1_line_state_handle;
    case 2:
        return mode2_line_state_handle;
    case 3:
        return mode3_line_state_handle;
    case 4:
        return mode4_line_state_handle;
    case 5:
        return mode5_line_state_handle;
    default:
        return default_line_state_handle;
    }
}

} // namespace pvx::dolcan
