#include "line/reports.h"

namespace pvx::dolcan {
namespace {

struct line_state_cmd {
    line_state state;
    std::string_view name;
};

constexpr line_state_cmd line_state_cmd_array[] = {
    {line_state::start_in_progress, "START-IN-PROGRESS"},
    {line_state::registry_failed, "REGISTRY-FAIL"},
    {line_state::idle, "IDLE"},
    {line_state::idle_error, "IDLE-ERROR"},
    {line_state::dial, "DIAL"},
    {line_state::dial_error, "DIAL-ERROR"},
    {line_state::dialing, "DIALING"},
    {line_state::remote_busy, "REMOTE-BUSY"},
    {line_state::remote_ringing, "REMOTE-RINGING"},
    {line_state::remote_in_prog, "REMOTE-IN-PROG"},
    {line_state::connected, "CONNECTED"},
    {line_state::call_end, "CALL-END"},
    {line_state::ringing, "RINGING"},
    {line_state::retrieving, "RETRIEVING"},
    {line_state::holding, "HOLDING"},
    {line_state::held, "HELD"},
    {line_state::ct_dial, "CT-DIAL"},
    {line_state::ct_waiting, "CT-WAITING"},
    {line_state::conf_waiting, "CONF-WAITING"},
    {line_state::ct_failed, "CT-FAILED"},
    {line_state::local_conf, "LOCAL-CONF"},
    {line_state::logout, "LOGOUT"},
};

std::string_view state_name(line_state state)
{
    const auto* row = std::ranges::find(line_state_cmd_array, state, &line_state_cmd::state);
    return row == std::end(line_state_cmd_array) ? "UNKNOWN" : row->name;
}

std::string build_state_message(std::string_view name, std::string_view body)
{
    return build_ccp_message("STATE", format("phone-state: %s\n%s\n", name, body));
}

void send_each(line& ln, std::initializer_list<std::string_view> messages)
{
    for (const std::string_view message : messages)
        line_ui_cmd(ln, message);
}

std::time_t current_duration(const line& ln)
{
    return ln.cur_call ? seconds_connected(*ln.cur_call) : 0;
}

} // namespace

void announce(line& ln, const ui_news& news)
{
    switch (settings.gi_old_ui) {
    case ui_dialect::standard:
        return send_each(ln, news.standard);
    case ui_dialect::old_ui:
        return send_each(ln, news.old_ui);
    case ui_dialect::new_ui:
        if (!news.new_ui.empty())
            line_ui_cmd(ln, news.new_ui);
        if (!news.state_body.empty()) {
            ln.state_body.clear();
            line_add_state_body(ln, news.state_body);
        }
    }
}

void line_send_state(line& ln)
{
    if (ui_speaks(ui_dialect::new_ui))
        line_ui_cmd(ln,
                    build_state_message(state_name(ln.state), std::exchange(ln.state_body, {})));
}

void report_pending(line& ln)
{
    if (!ui_speaks(ui_dialect::old_ui))
        line_show_pending_call(ln);
}

std::string callstate_message(const line& ln)
{
    return format("callstate %s,%s,%ld", line_get_user_name(ln), line_get_display_name(ln),
                  current_duration(ln));
}

std::string call_details(const line& ln)
{
    return format("number: %s\nname: %s\nduration: %ld", line_get_user_name(ln),
                  line_get_display_name(ln), current_duration(ln));
}

void report_used(line& ln)
{
    report_used_alias_state(ln, "USED", line_get_user_name(ln));
}

void report_call_taken_back(line& ln)
{
    announce(ln, {.standard = {callstate_message(ln)}, .state_body = call_details(ln) + '\n'});
    line_show_pending_call(ln);
    report_used(ln);
}

std::time_t seconds_connected(const call& c)
{
    return c.start == 0 ? 0 : std::max<std::time_t>(0, (c.end ? c.end : time_of_day()) - c.start);
}

void report_connecting(line& ln)
{
    announce(ln, {.standard = {"ss", format("display CONNECTING %s", ln.dial_number)},
                  .state_body = format("number: %s\n", ln.dial_number)});
}

call_record unanswered_record(const line& ln, call_direction direction)
{
    return {direction, line_get_user_name(ln), line_get_display_name(ln)};
}

std::optional<call_record> close_record(line& ln)
{
    if (!ln.cur_call)
        return std::nullopt;
    call& c = *ln.cur_call;
    c.end = time_of_day();
    const bool came_in = c.dialog && c.dialog->type == CALLEE;
    return call_record{came_in ? call_direction::in : call_direction::out, line_get_user_name(ln),
                       line_get_display_name(ln), c.start, seconds_connected(c)};
}

void report_record(line& ln, const std::optional<call_record>& record)
{
    if (record)
        announce(ln, {.standard = {build_cdr_1(ln, *record)}, .new_ui = build_cdr(*record)});
}

void report_idle(line& ln, const std::optional<call_record>& record)
{
    if (ui_speaks(ui_dialect::standard)) {
        line_ui_cmd(ln, "idle");
        line_show_pending_call(ln);
        report_record(ln, record);
    } else {
        report_record(ln, record);
        report_pending(ln);
    }
}

void report_far_end_gone(line& ln)
{
    announce(ln, {.standard = {"bz", "display CALL END"}, .old_ui = {"REASON CALLEND", "hu"}});
}

} // namespace pvx::dolcan
