// The handlers of the default state table, each named after its state and its event. A handler
// tells the user interface, acts on the line's calls, and returns 0 to let the table move the line
// or -1 to keep it where it is.
//
// The far end or the gateway can take a call away in any state, so no handler counts on a current
// call, and none that hangs up ever refuses.
#pragma once

#include "line/reports.h"

namespace pvx::dolcan {

using line_handler = int(line&);

/// A handler's result for a step that may fail.
constexpr int move_on_if(bool done)
{
    return done ? 0 : -1;
}

/// For rows that only move the line.
inline int only_move(line&)
{
    return 0;
}

// On hook, and dialling (idle_handlers.cpp).
line_handler on_idle_lue_hook_on;
line_handler on_idle_lue_logout;
line_handler on_idle_lne_disconnect;
line_handler on_idle_lne_refresh;
line_handler on_idle_error_lue_hook_on;
line_handler on_idle_error_lne_connect;
line_handler on_idle_error_lne_auth;
line_handler on_idle_error_lne_reauth;
line_handler on_idle_error_lne_errid;
line_handler on_logout_lue_login;
line_handler on_dial_lue_hook_off;
line_handler on_dial_lue_input;
line_handler on_dial_lne_disconnect;
line_handler on_dial_error_lne_connect;
constexpr auto on_idle_lne_connect = on_idle_error_lne_connect;
constexpr auto on_dial_lne_refresh = on_idle_lne_refresh;
constexpr auto on_dial_error_lue_hook_off = on_dial_lue_hook_off;
constexpr auto on_registry_fail = only_move;
constexpr auto on_hw_fail = only_move;

// A call rings here (incoming_handlers.cpp).
line_handler on_idle_lne_call_in;
line_handler on_dial_lne_call_in;
line_handler on_ringing_lue_hook_on;
line_handler on_ringing_lue_hook_off;
line_handler on_ringing_lue_dnd;
line_handler on_ringing_lne_call_end;
line_handler on_ringing_noresponse_timeout;
line_handler on_ringing_noanswer_forward;
line_handler on_idle_lne_retrieve;
line_handler on_retrieving_lue_hook_on;
line_handler on_retrieving_lue_hook_off;
line_handler on_retrieving_noresponse_timeout;
constexpr auto on_retrieving_lne_call_end = on_ringing_lne_call_end;

// Our INVITE is out (outgoing_handlers.cpp).
line_handler on_dialing_lue_hook_off;
line_handler on_dialing_lue_hook_flash;
line_handler on_dialing_lne_timeout;
line_handler on_dialing_lne_remote_busy;
line_handler on_dialing_lne_remote_ringing;
line_handler on_dialing_lne_remote_in_prog;
line_handler on_dialing_lne_remote_answer;
line_handler on_dialing_lne_held;
line_handler on_remote_ringing_lue_hook_off;
line_handler on_remote_ringing_lne_remote_busy;
line_handler on_remote_ringing_lne_remote_answer;
line_handler on_remote_in_prog_lne_timeout;
line_handler on_remote_in_prog_lne_remote_busy;
line_handler on_remote_in_prog_lne_remote_ringing; // in no table
line_handler on_remote_in_prog_lne_remote_answer;
constexpr auto on_remote_ringing_lue_hook_flash = on_dialing_lue_hook_flash;
constexpr auto on_remote_ringing_lue_held = on_dialing_lne_held;
constexpr auto on_remote_ringing_lne_timeout = on_dialing_lne_timeout;
constexpr auto on_remote_ringing_lne_remote_in_prog = on_dialing_lne_remote_in_prog;
constexpr auto on_remote_in_prog_lue_hook_off = on_remote_ringing_lue_hook_off;
constexpr auto on_remote_in_prog_lue_hook_flash = on_dialing_lue_hook_flash;

// A call is up, and then over (connected_handlers.cpp).
line_handler on_connected_lue_hook_off;
line_handler on_connected_lue_input;
line_handler on_connected_lue_t38;
line_handler on_connected_lne_call_end;
line_handler on_connected_lne_held;
line_handler on_connected_lne_refresh;
line_handler on_connected_lne_gen_indication_tone;
line_handler on_connected_retrieve_fail;
line_handler on_held_lue_hook_off;
line_handler on_held_lne_retrieve;
line_handler on_held_lne_call_end;
line_handler on_call_end_lue_hook_off;
line_handler on_call_end_lne_disconnect;
constexpr auto on_held_lue_hook_flash = on_dialing_lue_hook_flash;
constexpr auto on_call_end_lne_local_timeout = on_call_end_lue_hook_off;
constexpr auto on_call_end_lne_refresh = on_idle_lne_refresh; // a caller has come to wait, or gone
constexpr auto on_remote_busy_lue_hook_off = on_call_end_lue_hook_off;
constexpr auto on_remote_busy_lue_hook_flash = on_dialing_lue_hook_flash;
constexpr auto on_remote_busy_lne_local_timeout = on_call_end_lue_hook_off;
constexpr auto on_remote_busy_lne_disconnect = on_call_end_lne_disconnect;
constexpr auto on_remote_busy_lne_refresh = on_call_end_lne_refresh;

// A call waits, with --dispatch (dispatch_handlers.cpp).
line_handler on_connected_dispatching_keep_hold;
line_handler on_connected_dispatching_keep_reject;
line_handler on_connected_dispatching_drop_answer;
line_handler on_connected_dispatching_hold_answer;
constexpr auto on_connected_dispatching_keep_wait = on_connected_lne_refresh;

// Holding a call and taking it back (hold_handlers.cpp).
line_handler on_connected_lue_hold;
line_handler on_connected_lue_hook_flash;
line_handler on_holding_lue_hold;
line_handler on_holding_lue_hook_flash;
line_handler on_holding_lue_input;
line_handler on_holding_lne_refresh;
line_handler on_holding_lne_retrieve;
line_handler on_dial_lue_hold;
line_handler on_dial_lne_retrieve;
line_handler on_idle_lue_retrieve;
line_handler on_call_end_lue_hook_flash;
constexpr auto on_holding_lue_hook_off = on_dial_lue_hook_off;
constexpr auto on_holding_lne_held = on_connected_lne_held;
constexpr auto on_holding_lne_call_end = on_connected_lne_call_end;
constexpr auto on_dial_lue_hook_flash = on_dial_lue_hold;
constexpr auto on_call_end_lue_retrieve = on_dial_lue_hold;
constexpr auto on_call_end_lne_retrieve = on_dial_lne_retrieve;

// Transfer (transfer_handlers.cpp).
line_handler on_connected_lue_transfer;
line_handler on_dial_lue_transfer;
line_handler on_ct_dial_lue_input;
line_handler on_ct_dial_lue_transfer;
line_handler on_ct_waiting_lue_hook_off;
line_handler on_ct_waiting_lne_ct_wt_timeout;
line_handler on_dialing_lue_transfer;
line_handler on_idle_lne_local_ring;
line_handler on_local_ringing_lue_hook_on;
line_handler on_local_ringing_lne_call_end;
constexpr auto on_ct_dial_lue_hook_off = on_dial_lue_hook_off;
constexpr auto on_remote_ringing_lue_transfer = on_dialing_lue_transfer;
constexpr auto on_remote_in_prog_lue_transfer = on_dialing_lue_transfer;
constexpr auto on_remote_busy_lue_transfer = on_dialing_lue_transfer;

// The three-way conference (conference_handlers.cpp).
line_handler on_connected_lue_local_conf;
line_handler on_local_conf_lue_hook_off;
line_handler on_local_conf_lne_call_end;
line_handler on_local_conf_lne_refresh;

} // namespace pvx::dolcan
