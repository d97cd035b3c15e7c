#include "phone/states/awaiting_input.h"

#include "common/console.h"
#include "common/syscfg.h"
#include "phone/hook_switch.h"
#include "phone/input_limits.h"
#include "phone/link/send.h"
#include "phone/screen.h"
#include "phone/settings.h"
#include "phone/sounds.h"
#include "phone/star_codes.h"
#include "phone/star_commands.h"
#include "phone/states/dial_tone_sequence.h"
#include "phone/states/dialling.h"
#include "phone/states/keys.h"
#include "phone/states/levels.h"
#include "phone/states/programmable_keys.h"
#include "phone/states/states.h"
#include "runtime/log.h"

namespace pvx::ui {
namespace {

constexpr seconds wait_after_star_code = 120s;

bool typed_star_code(const pvxui& ui)
{
    return is_star_code(ui, ui.dial.dial_buf);
}

void dial_typed_keys(pvxui& ui)
{
    if (!ui.dial.dial_buf.empty())
        pvxui_dial_filter_start_cmd(ui, ui.dial.dial_buf);
}

void erase_last_key(pvxui& ui)
{
    if (!ui.dial.dial_buf.empty())
        ui.dial.dial_buf.pop_back();
}

/// False when no star command has put a number on show.
bool dial_number_on_show(pvxui& ui)
{
    stop_timer(ui.dial.input_timer);
    if (ui.dial.input_mode != entry_kind::number_on_show)
        return false;
    ui.dial.input_mode = entry_kind::number;
    ui.audio->stop_music();
    pvxui_dial(ui, ui.star.http_num);
    return true;
}

void take_key(pvxui& ui, std::string_view key)
{
    ui.audio->play_tone(tone::silence);
    if (!key.empty())
        play_key_feedback(ui, key.front());
    stop_timer(ui.dial.input_timer);
    stop_dial_state_tone_timer(ui);

    if (ui.dial.input_mode == entry_kind::number_on_show) {
        open_number_input(ui, key);
        ui.dial.input_mode = entry_kind::number;
    } else {
        append_dial_key(ui.dial.dial_buf, key);
    }
}

bool run_typed_star_code(pvxui& ui)
{
    if (!star_codes_enabled())
        return false;
    start_timer(ui.star.star_cmd_timer);
    return run_star_cmd(ui, star_table::dialling, ui.dial.dial_buf);
}

} // namespace

int pvxui_key_pressing(pvxui& ui, std::string_view, std::string_view key)
{
    take_key(ui, key);
    const bool ran_command = run_typed_star_code(ui);
    if (ui.state_name != awaiting_input_state.name)
        return 0; // the command has dialled or hung up

    if (match_dial_rule(ui.dial_plan, ui.dial.dial_buf)) {
        ui_client_display(ui, format("CONNECTING %s", ui.dial.dial_buf));
        enter_state(ui, awaiting_dialout_state, 1s);
    } else {
        enter_state(ui, awaiting_input_state,
                    ran_command ? wait_after_star_code : get_auto_dial_timer());
    }
    return 0;
}

int oninput_in_awaiting_input_state(pvxui& ui, std::string_view, std::string_view text)
{
    print("on input data = [%s] \n", text);
    if (dial_number_on_show(ui))
        return 0;
    if (awaits_address(ui))
        return enter_address(ui, text) ? 0 : -1;
    if (ui.dial.input_mode == entry_kind::phonebook_index)
        return dial_phonebook_entry(ui, text) ? 0 : -1;
    pvxui_dial_filter_start_cmd(ui, text);
    return 0;
}

int enterkey_press_in_input_state(pvxui& ui, std::string_view, std::string_view key)
{
    if (!dial_number_on_show(ui) && !typed_star_code(ui))
        pvxui_dial(ui, key);
    return 0;
}

int pound_key_press_in_awaiting_input_state(pvxui& ui, std::string_view event, std::string_view key)
{
    if (dial_number_on_show(ui) || typed_star_code(ui))
        return 0;
    dlog("dail num is: %s", ui.dial.dial_buf);

    const pound_key_use use = pound_key_setting();
    if (use == pound_key_use::command)
        pvxui_dial(ui, key);
    else if (use == pound_key_use::digit || ui.dial.dial_buf.size() < 2)
        pvxui_key_pressing(ui, event, key);
    else
        pvxui_dial(ui, ui.dial.dial_buf);
    return 0;
}

int pvxui_lr_key_press_in_dial(pvxui& ui, std::string_view event, std::string_view key)
{
    if (key.starts_with(key_left))
        erase_last_key(ui);
    return set_volume(ui, event, key);
}

int f1_key_pressing_in_dial(pvxui& ui, std::string_view event, std::string_view)
{
    if (!run_programmed_key(ui, key_situation::dialling, event))
        erase_last_key(ui);
    const bool has_dialled =
        ui.state_name == in_calling_state.name || ui.state_name == release_call_state.name;
    if (!has_dialled)
        enter_state(ui, awaiting_input_state,
                    ui.dial.dial_buf.empty() ? first_key_wait : get_auto_dial_timer());
    return 0;
}

void pvxui_redial(pvxui& ui)
{
    stop_timer(ui.dial.input_timer);
    if (ui.dial.last_dial_num.empty())
        return;
    start_timer(ui.dial.app_dial_timer);
    pvxui_dial(ui, ui.dial.dial_buf);
    ui_client_display(ui, number_line(ui.dial.dial_buf));
}

void dial_esc_key(pvxui& ui)
{
    if (!ui.in_use())
        hand_up(ui);
}

void hookflash_up_in_dial_state(pvxui& ui)
{
    if (!dial_hot_line(ui) && !typed_star_code(ui))
        dial_typed_keys(ui);
}

void sk_key_press_in_dial_state(pvxui& ui)
{
    const bool was_in_use = ui.in_use();
    skkey_press(ui);
    if (!dial_hot_line(ui) && !was_in_use)
        dial_typed_keys(ui);
}

void awaiting_input_state_timeout(pvxui& ui)
{
    if (syscfg_flag("AUTO_DIAL_DISABLE") || ui.dial.dial_buf.empty())
        hand_up(ui);
    else
        dial_typed_keys(ui);
}

void time_to_dialout(pvxui& ui)
{
    pvxui_dial(ui, ui.dial.dial_buf);
}

} // namespace pvx::ui
