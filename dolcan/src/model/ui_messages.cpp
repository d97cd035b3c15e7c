#include "model/ui_messages.h"

#include "model/app.h"

namespace pvx::dolcan {
namespace {

constexpr std::size_t max_ccp_message = 511;
constexpr std::size_t max_info_body = 255;
constexpr std::size_t max_state_body = 511;

// The UI numbers accounts by their slot with --mul-svr, and by their place in the account with
// --mul-num.

int ui_number(const alias& account)
{
    return account.i_id - 1;
}

int ui_number(const contact& number)
{
    return number.i_id + 1;
}

std::optional<int> ui_number(const alias* account, const call* c)
{
    if (settings.gi_mul_svr && account)
        return ui_number(*account);
    if (settings.gi_mul_num && c && c->contact)
        return ui_number(*c->contact);
    return std::nullopt;
}

void show_pending_call(line& ln, const call& c)
{
    const std::string_view word = c.pending == pending_kind::waiting ? "INCOMING" : "PENDING";
    if (const auto id = ui_number(c.alias, &c))
        line_ui_format(ln, "LINE%d %s %s", *id, word, call_get_user_name(c));
    else if (settings.gi_p2p != p2p_mode::off && !c.alias)
        line_ui_format(ln, "LINE1 %s P2P", word);
}

std::string build_info(std::string_view body)
{
    return build_ccp_message("INFO", body.substr(0, max_info_body));
}

} // namespace

void line_ui_cmd(line& ln, std::string_view text)
{
    ksock_sendto(app_of(ln).sockets, ln.ui_fd, byte_writer().text(text).u8(0).view(),
                 ln.ui_destination);
}

void line_ui_vformat(line& ln, std::string_view pattern, std::span<const format_arg> args)
{
    std::vector<std::string> texts;
    texts.reserve(args.size());
    std::vector<format_arg> clean(args.begin(), args.end());
    for (format_arg& arg : clean)
        arg.text = texts.emplace_back(blank_controls(arg.text));
    line_ui_cmd(ln, vformat(pattern, clean));
}

void call_ui_cmd(const call& c, std::string_view text)
{
    if (is_current_call(c))
        line_ui_cmd(line_of(c), text);
}

void group_ui_cmd(group& g, std::string_view text)
{
    for (line& ln : g.line_list)
        line_ui_cmd(ln, text);
}

std::string build_ccp_message(std::string_view name, std::string_view body)
{
    return format("%s CCP/1.0\n%s\n", name, body).substr(0, max_ccp_message);
}

std::string build_register_state(std::string_view state)
{
    return build_info(format("info-type: REGISTER\nstate: %s\n", state));
}

void line_add_state_body(line& ln, std::string_view text)
{
    ln.state_body +=
        text.substr(0, max_state_body - std::min(max_state_body, ln.state_body.size()));
}

std::string build_cdr_1(const line& ln, const call_record& record)
{
    const auto id = get_line_id(ln);
    return blank_controls(format(
        "CDR %s %s%s \"%s\" %ld %ld", record.direction == call_direction::in ? "I" : "O",
        id ? format("#%d", *id) : "", record.number, record.name, record.start, record.duration));
}

std::string build_cdr(const call_record& record)
{
    return build_info(
        format("info-type: CDR\ndirection: %s\nnumber: %s\nname: %s\nstart: %ld\nduration: %ld\n",
               record.direction == call_direction::in ? "IN" : "OUT", blank_controls(record.number),
               blank_controls(record.name), record.start, record.duration));
}

std::optional<int> get_line_id(const line& ln)
{
    const auto id = ui_number(ln.cur_alias, ln.cur_call.get());
    return id >= 0 ? id : std::nullopt; // the account of slot 0 has no number
}

std::string line_get_user_name(const line& ln)
{
    const call* c = ln.cur_call.get();
    if (!c || !c->dialog)
        return blank_controls(ln.dial_number);
    if (const auto& asserted = c->pai_number ? c->pai_number : c->rpid_name)
        return blank_controls(*asserted);
    return call_get_user_name(*c);
}

std::string line_get_display_name(const line& ln)
{
    const call* c = ln.cur_call.get();
    if (!c || !c->dialog)
        return {};
    return c->pai_name ? blank_controls(*c->pai_name) : call_get_display_name(*c);
}

void report_used_alias_state(line& ln, std::string_view state_word, std::string_view number)
{
    const call* c = ln.cur_call.get();
    if (const auto id = c ? ui_number(c->alias, c) : std::nullopt)
        line_ui_format(ln, "LINE%d %s %s", *id, state_word, number);
}

void line_show_pending_call(line& ln)
{
    const call* first = klist_first(ln.pending_calls);
    if (first && settings.gi_pending_lbc) {
        line_ui_cmd(ln, "LINEX NOPEND");
        for (const call& c : ln.pending_calls)
            show_pending_call(ln, c);
        return;
    }

    const std::string user = first ? call_get_user_name(*first) : "";
    if (ui_speaks(ui_dialect::standard)) {
        line_ui_cmd(ln, first ? format("SCRI %s pending", user) : "SCRI");
        line_ui_cmd(ln, first ? "LED:ON" : "LED:OFF");
    } else if (ui_speaks(ui_dialect::new_ui)) {
        line_add_state_body(ln, format("pending: %s\n", user));
    }
    if (!first && (settings.gi_mul_svr || settings.gi_mul_num))
        line_ui_cmd(ln, "LINEX NOPEND");
}

} // namespace pvx::dolcan
