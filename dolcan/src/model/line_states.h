// The states of a telephone line and the events that move it. An event named lue comes from the
// local user, one named lne from the network.
#pragma once

namespace pvx::dolcan {

enum class line_state {
    idle = 0,
    idle_in_held = 1, // mode 4: the server took a call back; the next one is answered at once
    idle_error = 2,   // on hook and not registered
    dial = 3,
    dial_error = 4, // off hook and not registered
    dialing = 5,    // the INVITE is out
    remote_busy = 6,
    remote_ringing = 7,
    remote_in_prog = 8,
    connected = 9,
    call_end = 10,
    ringing = 11,
    holding = 12, // the user holds the call
    held = 13,    // the far end holds it
    ct_dial = 14,
    ct_waiting = 15,   // hanging up now makes the transfer a blind one
    conf_waiting = 16, // mode 2: a conference REFER is out
    ct_failed = 17,    // the call rings back
    local_conf = 18,
    logout = 19,
    refer = 20,      // mode 4: entering the target of a REFER
    retrieving = 21, // a call that the far end handed back rings
    start_in_progress = 22,
    registry_failed = 23,
    held_on_dialing = 24,
    held_on_remote_ringing = 25,
    hw_failed = 26,
};

enum class line_event {
    lue_hook_on = 0,  // handset lifted
    lue_hook_off = 1, // handset put down
    lue_hook_flash = 2,
    lue_hold = 3,
    lue_transfer = 4,
    lue_transfer_ex = 5,
    lue_blind_transfer = 6,
    lue_input = 7, // a number or a key, in the line's `input`
    lue_local_conf = 8,
    lue_login = 10,
    lue_logout = 11,
    lue_t38 = 12,
    dispatching_keep_hold = 13,
    dispatching_keep_reject = 14,
    dispatching_keep_wait = 15,
    dispatching_drop_answer = 16,
    dispatching_hold_answer = 17,
    lue_retrieve = 18,
    lue_dnd = 19,
    hw_fail = 20,
    hw_ok = 21,
    lne_timeout = 22, // our INVITE got no final answer
    lne_refresh = 23, // the line's calls have changed
    lne_connect = 24, // registered
    lne_disconnect = 25,
    lne_call_in = 26,
    lne_call_end = 27,
    lne_remote_busy = 28, // with the code in the line's `fail_status`
    lne_remote_ringing = 31,
    lne_remote_in_prog = 32,
    lne_remote_answer = 33,
    lne_held = 36,
    mode4_held = 37,
    lne_retrieve = 38,
    retrieve_fail = 39, // the far end's re-INVITE could not be used
    reinvite_fail = 40, // ours failed
    ct_wt_timeout = 41,
    lne_local_ring = 42,
    local_timeout = 43,
    lne_success = 44, // a REFER was accepted
    lne_fail = 45,
    lne_auth = 46,
    lne_reauth = 47,
    lne_errid = 48,
    lne_invite_fail = 49, // our re-INVITE was answered 488
    caller_drop = 50,
    registry_fail = 51,
    noanswer_forward = 52,
};

} // namespace pvx::dolcan
