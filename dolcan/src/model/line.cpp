#include "model/line.h"

#include "model/app.h"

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

bool call_in_transfer(const call& c)
{
    for (const ct_session& session : line_of(c).ct_sessions) {
        if (ct_session_search_call(session, [&](const call& other) { return &other == &c; }))
            return true;
    }
    return false;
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
        return std::move(ln.cur_call);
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
    fresh->pending = old.pending;
    if (is_current_call(old))
        return std::exchange(ln.cur_call, std::move(fresh));
    const auto place = std::ranges::find(ln.pending_calls.items, &old, &std::unique_ptr<call>::get);
    return std::exchange(*place, std::move(fresh));
}

} // namespace pvx::dolcan
