#include "phone/states/programmable_keys.h"

#include "common/console.h"
#include "common/syscfg.h"
#include "phone/input_limits.h"
#include "phone/link/send.h"
#include "phone/screen.h"
#include "phone/states/dialling.h"
#include "phone/states/in_call.h"

#include <algorithm>

namespace pvx::ui {
namespace {

enum class key_kind {
    any_value,   // a number, a page ("http...") or a command for call control (":...")
    number_only, // and not on phones with the text display
};

struct programmable_key {
    std::string_view event;
    std::string_view group;
    key_kind kind;

    // What call control is sent when the key is not programmed.
    std::string_view while_dialling;
    std::string_view during_call;

    std::string setting(std::string_view ending) const
    {
        return syscfg_text(format("%s_%s", group, ending));
    }
};

// clang-format off
constexpr programmable_key programmable_keys[] = {
    {"OnCancelKeyPress",    "F1_KEY",         key_kind::any_value,   "",          ""},
    {"OnMessageKeyPress",   "F2_KEY",         key_kind::any_value,   "",          ":conf"},
    {"OnHoldKeyPress",      "HOLD_KEY",       key_kind::any_value,   ":hold",     ":hold"},
    {"OnTransferKeyPress",  "TRANSFER_KEY",   key_kind::any_value,   ":transfer", ":transfer"},
    {"OnVoiceMailKeyPress", "VOICE_MAIL_KEY", key_kind::number_only, "",          ""},
    {"OnConfKeyPress",      "CONF_KEY",       key_kind::number_only, ":conf",     ":conf"},
    {"OnForwardKeyPress",   "FORWARD_KEY",    key_kind::number_only, "",          ""},
};
// clang-format on

const programmable_key* find_key(std::string_view event)
{
    const auto* key = std::ranges::find(programmable_keys, event, &programmable_key::event);
    return key == std::end(programmable_keys) ? nullptr : key;
}

void set_up_prefix(dial_state& dial, std::string_view prefix)
{
    dial.prefix_pending = true;
    if (!prefix.empty())
        dial.prefix_num = bounded(prefix, max_short_text_length);
    start_timer(dial.prefix_dial_timer);
}

void use_number(pvxui& ui, key_situation situation, std::string_view number)
{
    switch (situation) {
    case key_situation::idle:
        dial_for_user(ui, number);
        break;
    case key_situation::dialling:
        pvxui_dial(ui, number);
        break;
    case key_situation::calling:
        for (const char& key : number)
            pvxui_send_dtmf(ui, {&key, 1});
        break;
    }
}

void use_value(pvxui& ui, key_situation situation, key_kind kind, std::string_view stored)
{
    if (stored.empty())
        return;
    stop_timer(ui.dial.input_timer);
    const bool number_only = kind == key_kind::number_only;
    const std::string value =
        bounded(stored, number_only ? max_short_text_length : max_number_length);
    if (!number_only && value.starts_with("http"))
        show_page(ui, value);
    else if (!number_only && value.starts_with(':'))
        pvxctrl_write(ui, value);
    else
        use_number(ui, situation, value);
}

int press(pvxui& ui, key_situation situation, std::string_view event)
{
    stop_timer(ui.dial.input_timer);
    const programmable_key* key = find_key(event);
    if (!key || run_programmed_key(ui, situation, event) || situation == key_situation::idle)
        return 0;
    const std::string_view command =
        situation == key_situation::dialling ? key->while_dialling : key->during_call;
    if (!command.empty())
        pvxctrl_write(ui, command);
    return 0;
}

} // namespace

bool run_programmed_key(pvxui& ui, key_situation situation, std::string_view event)
{
    const programmable_key* key = find_key(event);
    if (!key || key->setting("REDEFINE") != "1" ||
        (key->kind == key_kind::number_only && ui.has_text_lcd()))
        return false;

    const std::string mode = key->setting("REDEFINE_MODE");
    if (situation == key_situation::dialling)
        print("tmp = [%s] \n ", mode);
    if (situation == key_situation::calling) {
        const bool has_mode = mode == "PREFIX" || mode == "SPEED_DIAL" || mode == "CALLING_FUN";
        if (has_mode || key->kind == key_kind::any_value)
            use_value(ui, situation, key->kind, key->setting("CALLING_FUN_NUM"));
    } else if (mode == "PREFIX") {
        set_up_prefix(ui.dial, key->setting("PREFIX_NUM"));
    } else if (mode == "SPEED_DIAL") {
        use_value(ui, situation, key->kind, key->setting("SPEED_DIAL_NUM"));
    }
    return true;
}

int programmable_key_in_idle_state(pvxui& ui, std::string_view event, std::string_view)
{
    return press(ui, key_situation::idle, event);
}

int programmable_key_in_dial_state(pvxui& ui, std::string_view event, std::string_view)
{
    return press(ui, key_situation::dialling, event);
}

int programmable_key_in_calling_state(pvxui& ui, std::string_view event, std::string_view)
{
    return press(ui, key_situation::calling, event);
}

void drop_prefix(pvxui& ui)
{
    stop_timer(ui.dial.prefix_dial_timer);
    ui.dial.prefix_pending = false;
    ui.dial.prefix_num.clear();
}

} // namespace pvx::ui
