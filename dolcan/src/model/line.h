// A telephone line: one handset and user interface on one side, one voice path through the media
// gateway on the other, and the calls that it talks on, holds and transfers.
#pragma once

#include "common/socket.h"
#include "model/ct_session.h"
#include "model/line_states.h"

namespace pvx::dolcan {

enum class transfer_kind {
    none,
    requested,  // the held call is transferred when the user hangs up
    conference, // mode 2: a conference REFER was sent
};

struct line : obj_header, timer_owner {
    using state_type = line_state;
    using event_type = line_event;

    explicit line(group& owner);

    int id = 0; // 1 for the first line
    bool t38 = false;
    line_state state = line_state::idle_error;

    // The link to the user interface.
    std::optional<std::string> ui_addr; // none: console mode
    std::string ui_cli_addr;
    unique_fd ui_socket;
    int ui_fd = -1;                // ui_socket, or standard input
    socket_address ui_destination; // empty where the link needs none
    std::string state_body;        // gathered for the next STATE message of --newui

    // What the user has asked for.
    std::string input;
    std::string dial_number;
    std::optional<std::string> rpid; // Remote-Party-ID for the next call, until it ends
    transfer_kind transfer_flag = transfer_kind::none;
    call_id transfer_call{}; // the held call that the request is about
    bool flash_flag = false; // the user flashed a call on hold and is dialling
    int pending_index = 0;   // which held call a retrieve picks; 0 is the first

    // What the network has said.
    int ring_type = 0;
    int fail_status = 0;

    // The link to the media gateway.
    std::string mg_addr;
    unique_fd mg_fd; // only watches for the gateway's end
    std::unique_ptr<dolcan::mgcli> mgcli;
    osip_rfc3264 codec_ctx;

    // The calls come last, since they use the members above as they end.
    alias* cur_alias = nullptr;     // the account of the current call; not owned
    std::unique_ptr<call> cur_call; // changed by line_set_current_call and line_take_current_call
    klist<call> pending_calls;      // held and waiting calls
    klist<ct_session> ct_sessions;
};

inline line& line_of(const call& c)
{
    return static_cast<line&>(*c.parent);
}

inline line& line_of(const ct_session& session)
{
    return static_cast<line&>(*session.parent);
}

/// Runs an event through the state tables that start-up chose; false when it was dropped or
/// refused. Any of the line's calls may be gone afterwards.
bool line_raise(line& ln, line_event event);

/// On hook and ready for a call.
bool line_is_idle(const line& ln);

inline bool is_current_call(const call& c)
{
    return line_of(c).cur_call.get() == &c;
}

/// The current call or else the first pending call that matches, or null.
template <class Matches>
call* line_search_call(const line& ln, Matches matches)
{
    if (ln.cur_call && matches(*ln.cur_call))
        return ln.cur_call.get();
    return klist_search(ln.pending_calls, matches);
}

/// Makes the call the one that the line talks on: the only call that speaks for the line, whose
/// way of sending keys the user interface follows. Every call becomes current through this, on a
/// line that has none.
call& line_set_current_call(line& ln, std::unique_ptr<call> c);

/// Every call leaves the line's current slot through this, whatever becomes of it then; null when
/// the line has none. The user interface goes back to keys in the voice, as with no call at all.
std::unique_ptr<call> line_take_current_call(line& ln);

/// The call's peer wants its keys out of band; the user interface hears of it while the call is
/// the line's current one, or once it becomes so.
void call_send_keys_out_of_band(call& c);

/// The line is done with the call, which ends or goes to a transfer. Once the current call is done
/// with, so is the caller name that the user chose for it; a held call leaves that alone.
void line_let_go(call& c);

/// Whether the line's state has a row for the event.
bool line_takes(line& ln, line_event event);

/// Looks in the transfer sessions too; null once the call has ended.
call* line_find_call(const line& ln, call_id id);

/// Takes the call from whichever of the line's places holds it.
std::unique_ptr<call> line_take_call(call& c);

/// Puts a new call in the place of a current or pending one, and hands that over. The line goes on
/// as before, so what the user chose for the old call passes to the new one.
std::unique_ptr<call> line_replace_call(call& old, std::unique_ptr<call> fresh);

} // namespace pvx::dolcan
