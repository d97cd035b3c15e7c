// A group ties lines to accounts: each of its accounts places and takes calls on each of its lines.
#pragma once

#include "model/line.h"

namespace pvx::dolcan {

struct phone;

struct group : obj_header {
    explicit group(phone& owner);

    klist<alias> alias_list; // before the lines, whose calls refer to the accounts
    klist<line> line_list;
};

inline group& group_of(const line& ln)
{
    return static_cast<group&>(*ln.parent);
}

inline group& group_of(const alias& account)
{
    return static_cast<group&>(*account.parent);
}

/// Raises the event on every line.
void group_change_state(group& g, line_event event);

// Accounts. Each gives null when there is none.

/// The account that has this number.
alias* group_search_by_alias(const group& g, std::string_view digits);
alias* group_get_alias_by_id(const group& g, int id);

/// The first account that is registered, or the only one of a phone without a server.
alias* get_registered_alias(const group& g);

int alias_registered_count(const group& g);

// Lines for an incoming call. Each gives null when there is none.

/// The first idle line; with --user-type 2 a line with dial tone counts as one.
line* line_search_idle(const group& g);
line* match_idle_line_by_id(const group& g, int id);

/// The first line in IDLE itself.
line* get_idle_line(const group& g);

/// The first line that is on hook, registered or not.
line* line_search_error_idle(const group& g);

/// The first of the lines with the fewest pending calls.
line* line_search_min_pending(const group& g);

/// The current or pending call that a Replaces value names, or null.
call* group_search_call_by_replaces(const group& g, std::string_view replaces);

} // namespace pvx::dolcan
