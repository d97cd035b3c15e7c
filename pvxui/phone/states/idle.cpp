#include "phone/states/idle.h"

#include "common/console.h"
#include "common/syscfg.h"
#include "phone/input_limits.h"
#include "phone/link/send.h"
#include "phone/screen.h"
#include "phone/settings.h"
#include "phone/star_codes.h"
#include "phone/star_commands.h"
#include "phone/states/dialling.h"
#include "phone/states/idle_screen.h"
#include "phone/states/keys.h"
#include "phone/states/menus.h"
#include "phone/states/states.h"

namespace pvx::ui {
namespace {

constexpr std::size_t max_redial_prompt_length = 31;
constexpr seconds star_result_time = 10s;

/// Call control answers "dial", and the input field then opens with the key in it.
void start_call_with_key(pvxui& ui, std::string_view key)
{
    ui.star.idle_key_buf.clear();
    ui.dial.preset_num = bounded(key, max_short_text_length);
    pvxctrl_write(ui, "hd");
}

/// Whether the key was taken as the end of an address.
bool finish_address_entry(pvxui& ui)
{
    if (ui.status.registered || !awaits_address(ui))
        return false;
    set_ipaddr_in_idle_state(ui);
    return true;
}

void collect_star_code_key(pvxui& ui, std::string_view key)
{
    open_audio(ui.audio);
    if (key.starts_with(key_pound) && awaits_address(ui)) {
        set_ipaddr_in_idle_state(ui);
        return;
    }

    append_dial_key(ui.star.idle_key_buf, key);
    const std::string keys = ui.star.idle_key_buf;
    print("pvxui->idle_key_buf = [%s] \n ", keys);
    const bool ran = (!ui.status.cable_plugged && run_star_cmd(ui, star_table::unplugged, keys)) ||
                     (star_codes_enabled() && run_star_cmd(ui, star_table::idle, keys));
    forget_keys_later(ui);
    if (ran)
        enter_state(ui, idle_state, star_result_time);
}

/// On the text display, Enter follows up what the screen shows.
void follow_up_news(pvxui& ui)
{
    const std::string voice_mail = bounded(syscfg_text("SIP_VOICE_MAIL"), max_short_text_length);
    print(" buf = [%s] \n", voice_mail);

    const bool missed = ui.status.missed_calls > 0;
    const bool voice_mail_on_show = ui.status.mwi && (!missed || shows_voice_mail_line(ui));
    if (!voice_mail_on_show)
        show_page(ui, missed ? unanswered_calls_page : outgoing_calls_page);
    else if (!voice_mail.empty())
        dial_for_user(ui, voice_mail);
}

} // namespace

int key_press_in_idle_state(pvxui& ui, std::string_view, std::string_view key)
{
    if (!ui.status.cable_plugged || (!ui.status.registered && star_codes_enabled()))
        collect_star_code_key(ui, key);
    else if (!key.starts_with(key_pound) || pound_key_setting() != pound_key_use::command)
        start_call_with_key(ui, key);
    return 0;
}

int pound_key_press_in_idle_state(pvxui& ui, std::string_view event, std::string_view key)
{
    if (finish_address_entry(ui))
        return 0;
    if (pound_key_setting() != pound_key_use::command)
        return key_press_in_idle_state(ui, event, key);
    return handle_calllist_or_phonebook(ui, event, key);
}

int enter_key_press_in_idle_state(pvxui& ui, std::string_view event, std::string_view key)
{
    if (finish_address_entry(ui))
        return 0;
    if (!ui.has_text_lcd())
        return handle_calllist_or_phonebook(ui, event, key);
    follow_up_news(ui);
    return 0;
}

void redial_key_press_in_idle_state(pvxui& ui)
{
    if (ui.dial.last_dial_num.empty())
        return;
    change_channel(ui, display_channel::call);
    pvxctrl_write(ui, "hd");

    // The field opens here and not on call control's "dial", which the next state ignores.
    ui.dial.dial_buf = bounded(ui.dial.last_dial_num, max_short_text_length);
    ui.dial.no_dial_tone = true;
    ui_client_display(ui, word_line(translate("PHONE NO:")).substr(0, max_redial_prompt_length));
    ui_client_input(ui, number_line(ui.dial.dial_buf), charset_dtmf, ui.dial.dial_buf.size());
    enter_state(ui, awaiting_input_state, auto_dial_time());
}

int pvxui_handfree_dial(pvxui& ui, std::string_view, std::string_view key)
{
    if (key.starts_with(key_pound))
        return 0;
    if (!ui.status.registered) {
        append_dial_key(ui.star.calling_key_buf, key);
        return -1;
    }
    start_call_with_key(ui, key);
    return 0;
}

} // namespace pvx::ui
