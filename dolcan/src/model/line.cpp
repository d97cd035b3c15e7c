/*
 * Moves calls between a line's places: the current slot, the pending list and the transfer
 * sessions. Each move hands over the unique_ptr, so a call is in one place at a time. Filling or
 * emptying the current slot can also tell the user interface how keys are sent, which a direct
 * change of the slot would miss.
 */
#include "model/line.h"

#include "model/app.h"
#include "model/ui_messages.h"

namespace pvx::dolcan {

ct_session::ct_session(line& owner) : obj_header("ct_session", &owner) {}

line::line(group& owner) : obj_header("line", &owner)
{
    if (settings.gi_old_ui == ui_dialect::new_ui && settings.gi_omode == 2)
        state = line_state::start_in_progress;
}

bool line_raise(line& ln, line_event event)
{
    return state_proc_event(phone_of(ln).line_state_handle, event, ln);
}

bool line_is_idle(const line& ln)
{
    return ln.state == line_state::idle || ln.state == line_state::idle_in_held;
}

call& line_set_current_call(line& ln, std::unique_ptr<call> c)
{
    // The user interface has keys in the voice while the line has no call. A new call says so
    // again all the same; one that comes back says only what differs.
    if (!c->of_line)
        line_ui_cmd(ln, "T_OB_DTMF 0");
    c->pending = pending_kind::none;
    c->of_line = true;
    ln.cur_call = std::move(c);
    // The call must be in the slot by now, since call_send_keys_out_of_band speaks only for the
    // current call.
    if (ln.cur_call->peer_keys_out_of_band)
        call_send_keys_out_of_band(*ln.cur_call);
    return *ln.cur_call;
}

std::unique_ptr<call> line_take_current_call(line& ln)
{
    if (ln.cur_call && ln.cur_call->peer_keys_out_of_band)
        line_ui_cmd(ln, "T_OB_DTMF 0");
    return std::move(ln.cur_call);
}

void call_send_keys_out_of_band(call& c)
{
    c.peer_keys_out_of_band = true;
    if (is_current_call(c))
        line_ui_cmd(line_of(c), "T_OB_DTMF 1");
}

void line_let_go(call& c)
{
    // The exchange clears the mark even for a held call, and makes a second pass through here do
    // nothing. A call with a pending kind, a current one in a conference included, leaves the
    // Remote-Party-ID.
    if (std::exchange(c.of_line, false) && c.pending == pending_kind::none)
        line_of(c).rpid.reset();
}

bool line_takes(line& ln, line_event event)
{
    return state_find_op(phone_of(ln).line_state_handle, ln.state, event) != nullptr;
}

call* line_find_call(const line& ln, call_id id)
{
    const auto has_id = [id](const call& c) { return c.id == id; };
    for (const ct_session& session : ln.ct_sessions) {
        if (call* found = ct_session_search_call(session, has_id))
            return found;
    }
    return line_search_call(ln, has_id);
}

std::unique_ptr<call> line_take_call(call& c)
{
    line& ln = line_of(c);
    if (is_current_call(c))
        return line_take_current_call(ln);
    for (ct_session& session : ln.ct_sessions) {
        for (std::unique_ptr<call>* slot : {&session.first_call, &session.second_call}) {
            if (slot->get() == &c)
                return std::move(*slot);
        }
    }
    return klist_take(ln.pending_calls, c);
}

std::unique_ptr<call> line_replace_call(call& old, std::unique_ptr<call> fresh)
{
    line& ln = line_of(old);
    // With the mark moved over first, line_set_current_call treats the new call as one that comes
    // back, and a later line_let_go on the old call keeps the Remote-Party-ID.
    fresh->of_line = std::exchange(old.of_line, false);
    if (is_current_call(old)) {
        // The slot is emptied first, and the pending kind is copied last because
        // line_set_current_call resets it.
        std::unique_ptr<call> replaced = line_take_current_call(ln);
        // The current call of a conference is one of its two; the new one takes its part there.
        line_set_current_call(ln, std::move(fresh)).pending = replaced->pending;
        return replaced;
    }
    fresh->pending = old.pending;
    // The old call must be in the pending list here. The exchange keeps its position, so the order
    // of the held calls does not change.
    const auto place = std::ranges::find(ln.pending_calls.items, &old, &std::unique_ptr<call>::get);
    return std::exchange(*place, std::move(fresh));
}

} // namespace pvx::dolcan
