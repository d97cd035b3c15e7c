// The handlers that exist only in the operating modes.
#pragma once

#include "line/handlers.h"

namespace pvx::dolcan {

line_handler on_mode1_ct_dial_lue_input;

line_handler on_mode2_dial_lue_input;
line_handler on_mode2_dialing_lue_hook_off;
line_handler on_mode2_connected_lue_transfer;
line_handler on_mode2_connected_lue_conf;
constexpr auto on_mode2_conf_waiting_lne_success = only_move;
constexpr auto on_mode2_conf_waiting_lne_fail = only_move;

line_handler on_mode3_connected_lue_transfer;
constexpr auto on_mode3_connected_lue_transfer_ex = on_connected_lue_transfer;

line_handler on_mode4_connected_lue_hook_flash;
line_handler on_mode4_refer_lue_input;
line_handler mode4_on_connected_lne_held; // in no table
line_handler mode4_on_connected_lne_retrieve;
line_handler mode4_on_idle_in_held_lne_call_in;

line_handler mode5_on_dial_lue_input;
line_handler mode5_on_connected_lue_hold;
line_handler mode5_on_connected_lue_hook_flash;
line_handler mode5_on_holding_lne_refresh;
line_handler mode5_on_holding_lne_invite_fail;
line_handler mode5_on_ct_dial_lue_input;
line_handler mode5_on_ct_waiting_lue_hook_off;
constexpr auto mode5_on_dial_lne_invite_fail = mode5_on_holding_lne_invite_fail;
constexpr auto mode5_on_dialing_lue_blind_transfer = mode5_on_ct_waiting_lue_hook_off;
constexpr auto mode5_on_remote_ringing_lue_blind_transfer = mode5_on_ct_waiting_lue_hook_off;
constexpr auto mode5_on_remote_in_prog_lue_blind_transfer = mode5_on_ct_waiting_lue_hook_off;
constexpr auto mode5_on_connected_lne_remote_busy = on_dialing_lne_remote_busy;
constexpr auto mode5_on_holding_lne_retrieve = on_holding_lne_retrieve;
constexpr auto mode5_on_holding_lne_remote_busy = on_dialing_lne_remote_busy;

} // namespace pvx::dolcan
