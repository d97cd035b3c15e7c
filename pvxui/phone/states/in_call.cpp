#include "phone/states/in_call.h"

#include "common/console.h"
#include "common/syscfg.h"
#include "phone/input_limits.h"
#include "phone/link/send.h"
#include "phone/phone_book.h"
#include "phone/records.h"
#include "phone/screen.h"
#include "phone/settings.h"
#include "phone/sounds.h"
#include "phone/star_codes.h"
#include "phone/states/dial_tone_sequence.h"
#include "phone/states/states.h"
#include "runtime/log.h"

#include <algorithm>

namespace pvx::ui {
namespace {

constexpr std::size_t max_active_number_length = 62;
constexpr seconds scrolling_text_time = 10s;

/// The texts with which call control ends a call. The line stays taken until the handset goes
/// down, so a caller may come to wait beneath one of them.
constexpr std::string_view end_of_call_texts[] = {
    "CALL END", "LINE BUSY", "VACANT NUMBER", "NO ANSWER", "PARTIAL DIAL",
};

struct key_command {
    std::string_view keys;
    std::string_view message;
};

constexpr key_command key_commands[] = {
    {"S", ":enter"}, {"bh", ":hold"}, {"c", ":conf"}, {"fm", "hf"}, {"ty", ":transfer"},
};

std::string_view command_of(std::string_view key)
{
    for (const key_command& command : key_commands) {
        if (!key.empty() && contains(command.keys, key.substr(0, 1)))
            return command.message;
    }
    return {};
}

/// A call can take the place of the input field, as when a flash takes back a held one. The timers
/// that give up on a silent dialler would then end that call.
void enter_call(pvxui& ui, ui_timeout timeout)
{
    ui.call.end_text.clear();
    stop_timer(ui.dial.input_timer);
    stop_dial_state_tone_timer(ui);
    enter_state(ui, in_calling_state, timeout);
}

/// The name between the number and the seconds may hold commas itself.
void parse_cid_and_time(current_call& call, std::string_view text)
{
    const text_halves number = split_once(text, ',');
    const auto last_comma = number.after.rfind(',');
    call.call_id = bounded(number.before, max_active_number_length);
    call.call_seconds = seconds(last_comma == std::string_view::npos
                                    ? 0
                                    : to_unsigned(number.after.substr(last_comma + 1)));
}

std::string call_time_text(seconds length)
{
    const std::chrono::hh_mm_ss time(length);
    return format("%02d:%02d:%02d", time.hours().count(), time.minutes().count(),
                  time.seconds().count());
}

void draw_graphic_call_screen(pvxui& ui, std::string_view call_time)
{
    const bool has_no_icons = ui.hardware.lcd_type == lcd_kind::type0;
    std::string screen =
        format("%s%s\n%s\n", translate("CONNECT WITH:\n"), ui.call.call_id, call_time);
    if (has_no_icons && ui.audio.user_mute)
        screen += format("\n%s %s ", translate("MUTE ON"), ui.status.status_text);
    else
        screen += format("%s\n", ui.status.status_text);
    screen.resize(std::min(screen.size(), max_screen_length));
    if (has_no_icons && ui.handfree)
        screen += translate("HANDFREE");
    ui_client_display(ui, screen);
}

void draw_text_call_screen(pvxui& ui, std::string_view call_time)
{
    if (!ui.call.call_id.empty())
        ui_client_display(ui, number_line(ui.call.call_id).substr(0, max_short_text_length));
    if (!ui.status.status_text.empty())
        ui_client_display(ui, word_line(translate(ui.status.status_text)));
    else if (ui.audio.user_mute)
        ui_client_display(ui, word_line(format("%s %s", translate("MUTE"), call_time)));
    else
        ui_client_display(ui, word_line(call_time));
}

/// The status line goes beneath the text, as on the call screen; on the text display that is the
/// number line, which otherwise keeps the number of the call.
void draw_end_of_call_screen(pvxui& ui)
{
    const std::string& text = ui.call.end_text;
    const std::string& status = ui.status.status_text;
    if (ui.has_text_lcd()) {
        ui_client_display(ui, word_line(translate(text)).substr(0, max_screen_length));
        ui_client_display(ui, number_line(status.empty() ? ui.call.call_id : translate(status))
                                  .substr(0, max_short_text_length));
    } else if (status.empty()) {
        ui_client_display(ui, text);
    } else {
        ui_client_display(ui, bounded(format("%s\n%s\n", text, status), max_screen_length));
    }
}

void signal_key(pvxui& ui, std::string_view key)
{
    if (syscfg_flag("INBAND_DTMF") && !ui.call.outband_dtmf) {
        ui.audio.inband_dtmf = true;
        ui.audio->play_dtmf(key.front());
    } else {
        play_key_feedback(ui, key.front());
        dlog("sent data: [%s]", key);
        pvxctrl_write(ui, key);
    }
}

} // namespace

int pvxui_handle_incoming_call(pvxui& ui, std::string_view, std::string_view data)
{
    ui.audio->enable_dtmf(true);
    change_channel(ui, display_channel::call);

    call_info caller = get_callinfo(data);
    print(" pvxui->num = [%s] ; pvxui->name = [%s] ; \n ", caller.num, caller.name);
    if (const auto name = get_name_by_num(caller.num); name && !name->empty()) {
        caller.name = *name;
        print("pbname = [%s]; \n ", caller.name);
    }
    ui.call.call_id = format("%s %s", caller.name, caller.num);

    if (ui.has_text_lcd()) {
        ui_client_display(ui, word_line(caller.name));
        ui_client_display(ui, number_line(caller.num));
    } else {
        const std::string screen = translate("INCOMING CALL:\n") + ui.call.call_id;
        ui_client_display(ui, screen.substr(0, max_screen_length));
    }
    enter_call(ui, no_timeout);
    return 0;
}

int pvxui_update_call_info(pvxui& ui, std::string_view, std::string_view data)
{
    parse_cid_and_time(ui.call, data);
    enter_call(ui, 0s);
    return 0;
}

void pvxui_update_call_time(pvxui& ui)
{
    const std::string call_time = call_time_text(ui.call.call_seconds);
    if (ui.has_text_lcd())
        draw_text_call_screen(ui, call_time);
    else
        draw_graphic_call_screen(ui, call_time);

    const bool scrolls = ui.has_text_lcd() && ui.status.status_text.size() > text_lcd_columns;
    const seconds until_next = scrolls ? scrolling_text_time : 1s;
    ui.call.call_seconds += until_next;
    enter_state(ui, in_calling_state, until_next);
}

int pvxui_display_text(pvxui& ui, std::string_view, std::string_view text)
{
    const bool ends_call =
        std::ranges::find(end_of_call_texts, text) != std::end(end_of_call_texts);
    ui.call.end_text = ends_call ? text : "";
    if (ends_call)
        draw_end_of_call_screen(ui);
    else if (ui.has_text_lcd())
        ui_client_display(ui, word_line(translate(text)).substr(0, max_screen_length));
    else
        ui_client_display(ui, text);
    enter_state(ui, in_calling_state, no_timeout);
    return 0;
}

void pvxui_show_status_line(pvxui& ui)
{
    if (ui.state_name == in_calling_state.name && !ui.call.end_text.empty())
        draw_end_of_call_screen(ui);
}

void pvxui_send_dtmf(pvxui& ui, std::string_view key)
{
    if (!key.empty() && is_dial_key(key))
        signal_key(ui, key);
    if (!star_codes_enabled())
        return;
    append_dial_key(ui.star.calling_key_buf, key);
    print(" pvxui->calling_key_buf = [%s] \n ", ui.star.calling_key_buf);
    run_star_cmd(ui, star_table::calling, ui.star.calling_key_buf);
    forget_keys_later(ui);
}

int dtmf_key_press(pvxui& ui, std::string_view, std::string_view key)
{
    pvxui_send_dtmf(ui, key);
    return 0;
}

int pvxui_send_key(pvxui& ui, std::string_view, std::string_view key)
{
    stop_timer(ui.dial.input_timer);
    pvxctrl_write(ui, command_of(key));
    return 0;
}

void mutekey_pressed(pvxui& ui)
{
    set_user_mute(ui, !ui.audio.user_mute);
}

} // namespace pvx::ui
