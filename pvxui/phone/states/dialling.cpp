#include "phone/states/dialling.h"

#include "common/console.h"
#include "common/syscfg.h"
#include "phone/hook_switch.h"
#include "phone/input_limits.h"
#include "phone/link/send.h"
#include "phone/screen.h"
#include "phone/settings.h"
#include "phone/sounds.h"
#include "phone/star_codes.h"
#include "phone/states/awaiting_input.h"
#include "phone/states/dial_tone_sequence.h"
#include "phone/states/keys.h"
#include "phone/states/programmable_keys.h"
#include "phone/states/release.h"
#include "phone/states/states.h"
#include "runtime/log.h"

namespace pvx::ui {
namespace {

/// On the text display INPUT_TIMEOUT ends the wait for a first key with the busy tone. The result
/// is the state's own time-out, which must not come first.
seconds start_input_timer(pvxui& ui)
{
    const auto limit = ui.has_text_lcd() ? stored_seconds("INPUT_TIMEOUT") : std::nullopt;
    if (!limit)
        return first_key_wait;
    print(" tmp  = [%d] \n ", limit->count());
    ui.dial.input_timer.period = *limit <= 3s ? 10s : *limit;
    start_timer(ui.dial.input_timer);
    return *limit >= first_key_wait ? *limit + 5s : first_key_wait;
}

bool asks_for_redial(std::string_view number)
{
    return number.empty() || number.starts_with(key_enter) ||
           (number.starts_with(key_pound) && pound_key_setting() == pound_key_use::command);
}

void offer_last_number(pvxui& ui)
{
    if (ui.dial.last_dial_num.empty())
        return;
    pvxctrl_write(ui, "hd");
    ui.dial.preset_num = bounded(ui.dial.last_dial_num, max_short_text_length);
    pvxui_start_dial(ui);
}

std::string with_pending_prefix(const dial_state& dial, std::string_view number)
{
    if (!dial.prefix_pending)
        return bounded(number, max_number_length);
    dlog("%s(): pvxui->prefix_num=%s; num=%s", __func__, dial.prefix_num, number);
    return bounded(dial.prefix_num + std::string(number), max_number_length);
}

/// Nothing when no rule accepts the number.
std::optional<std::string> apply_dial_plan(pvxui& ui, const std::string& number)
{
    if (syscfg_text("DIAL_PLAN").empty())
        return number;
    dial_plan_buf_clearup(ui.dial_plan);
    return dial_plan_matching(number, get_prefix());
}

void begin_outgoing_call(pvxui& ui, const std::string& number)
{
    ui.dial.no_dial_tone = false;
    ui.call.call_id = number;
    ui.call.end_text.clear();
    if (ui.has_text_lcd()) {
        const std::string line = number_line(number);
        ui_client_display(ui, line);
        print("buf=[%s], num=[%s] ; \n", line, number);
    }
    drop_prefix(ui);
    enter_state(ui, in_calling_state, no_timeout);
}

} // namespace

void pvxui_start_dial(pvxui& ui)
{
    ui.dial.dial_buf.clear();
    ui.dial.input_mode = entry_kind::number;
    ui.dial.no_dial_tone = false;
    ui.audio->enable_dtmf(true);
    change_channel(ui, display_channel::call);
    setsyscfg("DIS_POUND_KEY_AS_DIGIT_THIS", "0");

    // A user who began by typing finishes the number in silence, and then chooses how to listen.
    const std::string preset = std::exchange(ui.dial.preset_num, {});
    if (preset.empty())
        use_speaker_if_on_hook(ui);
    if (ui.in_use() && dial_hot_line(ui))
        return;

    ui.dial.no_dial_tone = !preset.empty();
    open_number_input(ui, preset);
    enter_state(ui, awaiting_input_state,
                preset.empty() ? start_input_timer(ui) : get_auto_dial_timer());
}

void open_number_input(pvxui& ui, std::string_view keys)
{
    ui.dial.dial_buf = bounded(keys, max_number_length);
    const std::string& field = ui.dial.dial_buf;
    if (ui.has_text_lcd())
        ui_client_display(ui, word_line(translate("PHONE NO:")));
    ui_client_input(ui, ui.has_text_lcd() ? number_line(field) : translate("PHONE NO:\n") + field,
                    charset_dtmf, field.size());
}

bool pvxui_dial(pvxui& ui, std::string_view number)
{
    stop_timer(ui.dial.input_timer);
    change_channel(ui, display_channel::call);
    ui.handfree = ui.handfree || !ui.offhook;
    route_sound(ui, ui.handfree ? audio_output::speaker : audio_output::handset);
    ui.audio->play_tone(tone::silence);
    stop_dial_state_tone_timer(ui);

    const auto hot_line = hot_line_number();
    if (!hot_line && asks_for_redial(number)) {
        offer_last_number(ui);
        return true;
    }

    ui.dial.last_dial_num = hot_line ? *hot_line : with_pending_prefix(ui.dial, number);
    const auto text = hot_line ? hot_line : apply_dial_plan(ui, ui.dial.last_dial_num);
    if (!text) {
        pvxui_to_release_call_state(ui);
        return true;
    }
    if (!pvxctrl_write_dial_digit(ui, *text)) {
        logfail();
        pvxui_clear_call(ui);
        return false;
    }
    begin_outgoing_call(ui, *text);
    return true;
}

void pvxui_dial_filter_start_cmd(pvxui& ui, std::string_view number)
{
    stop_timer(ui.dial.input_timer);
    const std::size_t code_length = star_codes_enabled() ? leading_star_code(ui, number) : 0;
    if (code_length == 0)
        pvxui_dial(ui, number);
    else if (code_length < number.size())
        pvxui_dial(ui, number.substr(code_length + 1)); // one key separates code and number
}

int pvxui_app_dial(pvxui& ui, std::string_view, std::string_view number)
{
    pvxctrl_write(ui, "hd");
    return pvxui_dial(ui, number) ? 0 : -1;
}

void dial_for_user(pvxui& ui, std::string_view number)
{
    start_timer(ui.dial.app_dial_timer);
    pvxui_app_dial(ui, {}, number);
}

bool dial_hot_line(pvxui& ui)
{
    const auto number = hot_line_number();
    if (number)
        pvxui_dial(ui, *number);
    return number.has_value();
}

} // namespace pvx::ui
