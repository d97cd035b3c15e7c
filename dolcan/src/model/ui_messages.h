// Messages from a line to its user interface, and the texts that several of them share. Whatever
// came from the network leaves here without control characters, so that it cannot start a new
// command.
#pragma once

#include "common/format.h"
#include "model/group.h"

namespace pvx::dolcan {

/// Queues one message.
void line_ui_cmd(line& ln, std::string_view text);

/// Queues a formatted message; control characters in its arguments become blanks.
void line_ui_vformat(line& ln, std::string_view pattern, std::span<const format_arg> args);

template <class... Args>
void line_ui_format(line& ln, format_string<Args...> literal, const Args&... args)
{
    line_ui_vformat(ln, literal.pattern, std::array<format_arg, sizeof...(Args)>{args...});
}

/// Queues what a call has to tell its line, which only the line's current call may do: the line's
/// user interface is busy with that call, or with none.
void call_ui_cmd(const call& c, std::string_view text);

template <class... Args>
void call_ui_format(const call& c, format_string<Args...> literal, const Args&... args)
{
    if (is_current_call(c))
        line_ui_format(line_of(c), literal, args...);
}

/// Queues the message on every line of the group.
void group_ui_cmd(group& g, std::string_view text);

inline bool ui_speaks(ui_dialect dialect)
{
    return settings.gi_old_ui == dialect;
}

// The "CCP/1.0" messages of --newui.

std::string build_ccp_message(std::string_view name, std::string_view body);
std::string build_register_state(std::string_view state);

/// Adds to the body of the line's next STATE message.
void line_add_state_body(line& ln, std::string_view text);

// Call records.

enum class call_direction { in, out };

struct call_record {
    call_direction direction;
    std::string number;
    std::string name;
    std::time_t start = 0;
    std::time_t duration = 0; // in seconds
};

/// The record in the default dialect.
std::string build_cdr_1(const line& ln, const call_record& record);

/// The record in the dialect of --newui.
std::string build_cdr(const call_record& record);

// What to show for the current call.

/// The account number that the UI knows it by, with --mul-svr or --mul-num.
std::optional<int> get_line_id(const line& ln);

/// The asserted or else the given number of the far end; the dialled one before there is a dialog.
std::string line_get_user_name(const line& ln);
std::string line_get_display_name(const line& ln);

/// With --mul-svr or --mul-num, tells what the current call's account is doing.
void report_used_alias_state(line& ln, std::string_view state_word, std::string_view number);

/// Tells which calls are held or waiting.
void line_show_pending_call(line& ln);

} // namespace pvx::dolcan
