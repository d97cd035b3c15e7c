// A call that the user has placed, from its INVITE to its answer or its failure.
#include "line/actions.h"
#include "line/handlers.h"
#include "line/timers.h"
#include "model/phone.h"
#include "sip/call_requests.h"
#include "sip/media.h"

namespace pvx::dolcan {
namespace {

struct busy_text {
    int status;
    std::string_view text;
};

constexpr busy_text ict_4xx_err[] = {
    {SIP_NOT_FOUND, "VACANT NUMBER"},
    {SIP_REQUEST_TIME_OUT, "NO ANSWER"},
    {SIP_ADDRESS_INCOMPLETE, "PARTIAL DIAL"},
};

std::string_view busy_display(const line& ln)
{
    const auto* row = std::ranges::find(ict_4xx_err, ln.fail_status, &busy_text::status);
    return row == std::end(ict_4xx_err) ? "LINE BUSY" : row->text;
}

std::string busy_message(const line& ln)
{
    return format("display %s", busy_display(ln));
}

call_record attempt_record(const line& ln)
{
    return unanswered_record(ln, call_direction::out);
}

void limit_ringing_time(line& ln)
{
    if (settings.gi_caller_drop_call_exp != 0ms)
        start_guard_timer(ln, settings.gi_caller_drop_call_exp, lne_caller_drop_call_timer);
}

bool is_fax(const call& c)
{
    return line_of(c).t38 && c.t38;
}

void start_media(phone& ph, call& c)
{
    if (is_fax(c))
        phone_init_t38_media(ph, c, sdp_side::remote, t38_role::calling);
    else
        phone_init_media(ph, c, sdp_side::remote);
}

/// The answer may name another address or codec than the early media did.
void renew_media(phone& ph, call& c)
{
    phone_disable_media(ph, c);
    if (is_fax(c))
        phone_set_t38_channel_info(ph, c, t38_role::calling);
    else
        phone_set_channel_info(ph, c);
    phone_enable_media(ph, c);
}

int connect_answered_call(line& ln, void (*set_up_media)(phone&, call&))
{
    if (!ln.cur_call)
        return -1;
    call& c = *ln.cur_call;
    stop_guard_timer(ln);
    phone_ack(phone_of(ln), c);
    set_up_media(phone_of(ln), c);
    c.early_media = false;
    c.start = time_of_day();

    announce(ln,
             {.standard = {"ss", callstate_message(ln)}, .state_body = call_details(ln) + '\n'});
    report_pending(ln);
    announce(ln, {.standard = {"CONNECTED"}});
    report_used(ln);
    return 0;
}

/// The far end had rung or made progress before it refused.
int refused_late(line& ln, std::string_view state_body)
{
    announce(ln, {.standard = {"bz", busy_message(ln)},
                  .old_ui = {"REASON LINEBUSY", "hu"},
                  .state_body = state_body});
    report_record(ln, attempt_record(ln));
    start_call_end_timer(ln);
    return 0;
}

int give_up_waiting(line& ln, std::initializer_list<std::string_view> messages)
{
    announce(ln, {.standard = messages,
                  .old_ui = {"REASON CALLEND", "hu"},
                  .state_body = "reason: TIME OUT\n"});
    report_record(ln, attempt_record(ln));
    phone_cancel(phone_of(ln), line_take_current_call(ln));
    start_call_end_timer(ln);
    return 0;
}

} // namespace

int on_dialing_lue_hook_off(line& ln)
{
    if (ui_speaks(ui_dialect::new_ui))
        report_record(ln, attempt_record(ln));
    else
        report_idle(ln, attempt_record(ln));
    hang_up_and_transfer(ln, call_to_transfer(ln));
    return 0;
}

int on_remote_ringing_lue_hook_off(line& ln)
{
    report_idle(ln, attempt_record(ln));
    hang_up_and_transfer(ln, call_to_transfer(ln));
    return 0;
}

int on_dialing_lue_hook_flash(line& ln)
{
    hang_up_and_dial_again(ln);
    return 0;
}

int on_dialing_lne_remote_ringing(line& ln)
{
    limit_ringing_time(ln);
    return on_remote_in_prog_lne_remote_ringing(ln);
}

int on_remote_in_prog_lne_remote_ringing(line& ln)
{
    announce(ln, {.standard = {"wt"}, .old_ui = {"wt"}});
    return 0;
}

int on_dialing_lne_remote_in_prog(line& ln)
{
    if (ln.cur_call && !settings.gi_virtual_rb_tone) {
        ln.cur_call->early_media = true;
        line_ui_cmd(ln, "ss");
        phone_init_media(phone_of(ln), *ln.cur_call, sdp_side::remote);
    }
    limit_ringing_time(ln);
    return 0;
}

int on_dialing_lne_remote_answer(line& ln)
{
    return connect_answered_call(ln, start_media);
}

int on_remote_ringing_lne_remote_answer(line& ln)
{
    const bool heard_already = ln.cur_call && ln.cur_call->early_media;
    return connect_answered_call(ln, heard_already ? renew_media : start_media);
}

int on_remote_in_prog_lne_remote_answer(line& ln)
{
    return connect_answered_call(ln, renew_media);
}

int on_dialing_lne_held(line& ln)
{
    if (!ln.cur_call)
        return -1;
    stop_guard_timer(ln);
    phone_ack(phone_of(ln), *ln.cur_call);
    return 0;
}

int on_dialing_lne_remote_busy(line& ln)
{
    announce(ln, {.standard = {busy_message(ln), "bz"},
                  .old_ui = {"REASON LINEBUSY", "hu"},
                  .state_body = format("%s\n", busy_display(ln))});
    const call_record record = attempt_record(ln);
    if (!record.number.empty() || ui_speaks(ui_dialect::new_ui))
        report_record(ln, record);
    start_call_end_timer(ln);
    return 0;
}

int on_remote_ringing_lne_remote_busy(line& ln)
{
    return refused_late(ln, format("reason: %s", busy_display(ln)));
}

int on_remote_in_prog_lne_remote_busy(line& ln)
{
    return refused_late(ln, format("reason: %s\n", busy_display(ln)));
}

int on_dialing_lne_timeout(line& ln)
{
    return give_up_waiting(ln, {"display CALL END", "bz"});
}

int on_remote_in_prog_lne_timeout(line& ln)
{
    return give_up_waiting(ln, {"bz", "display CALL END"});
}

} // namespace pvx::dolcan
