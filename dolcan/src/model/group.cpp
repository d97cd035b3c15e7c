/*
 * Finds accounts, lines and calls within one group, and passes an event on to each of its lines.
 * The line searches differ in the states that they accept, from IDLE alone to a line that has dial
 * tone, so the choice of search decides where a call may land. Where several fit, the first in
 * list order is given.
 */
#include "model/group.h"

#include "model/phone.h"

namespace pvx::dolcan {
namespace {

bool is_registered(const alias& account)
{
    return account.i_state == registration::registered;
}

call* line_search_replaces(const line& ln, std::string_view replaces)
{
    return line_search_call(ln, [&](const call& c) { return call_matches_replaces(c, replaces); });
}

} // namespace

group::group(phone& owner) : obj_header("group", &owner) {}

// A line that drops or refuses the event does not stop the others, as the result of line_raise is
// ignored.
void group_change_state(group& g, line_event event)
{
    for (line& ln : g.line_list)
        line_raise(ln, event);
}

alias* group_search_by_alias(const group& g, std::string_view digits)
{
    return klist_search(g.alias_list, [&](const alias& account) {
        return alias_search_by_dial_digits(account, digits) != nullptr;
    });
}

alias* group_get_alias_by_id(const group& g, int id)
{
    return klist_search(g.alias_list, [id](const alias& account) { return account.i_id == id; });
}

alias* get_registered_alias(const group& g)
{
    alias* account = klist_search(g.alias_list, is_registered);
    // Without a server the first account serves even though it is not registered.
    if (!account && settings.gi_p2p == p2p_mode::serverless)
        return klist_first(g.alias_list);
    return account;
}

int alias_registered_count(const group& g)
{
    return static_cast<int>(std::ranges::count_if(g.alias_list, is_registered));
}

line* line_search_idle(const group& g)
{
    // line_is_idle also accepts idle_in_held, a state that get_idle_line leaves out.
    return klist_search(g.line_list, [](const line& ln) {
        return line_is_idle(ln) || (ln.state == line_state::dial && settings.gi_user_type == 2);
    });
}

line* match_idle_line_by_id(const group& g, int id)
{
    return klist_search(g.line_list,
                        [id](const line& ln) { return ln.id == id && line_is_idle(ln); });
}

line* get_idle_line(const group& g)
{
    return klist_search(g.line_list, [](const line& ln) { return ln.state == line_state::idle; });
}

line* line_search_error_idle(const group& g)
{
    return klist_search(g.line_list, [](const line& ln) {
        return ln.state == line_state::idle || ln.state == line_state::idle_error;
    });
}

line* line_search_min_pending(const group& g)
{
    // The current call is not counted. Of equals the first wins: with 2, 1 and 1 pending calls the
    // second line is given.
    const auto least = std::ranges::min_element(
        g.line_list, {}, [](const line& ln) { return ln.pending_calls.size(); });
    return least == g.line_list.end() ? nullptr : &*least;
}

call* group_search_call_by_replaces(const group& g, std::string_view replaces)
{
    for (const line& ln : g.line_list) {
        if (call* found = line_search_replaces(ln, replaces))
            return found;
    }
    return nullptr;
}

} // namespace pvx::dolcan
