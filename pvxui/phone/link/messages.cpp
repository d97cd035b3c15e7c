#include "phone/link/messages.h"

#include "browser/display/ui_state.h"
#include "common/console.h"
#include "common/syscfg.h"
#include "phone/indicators.h"
#include "phone/input_limits.h"
#include "phone/language.h"
#include "phone/link/call_record.h"
#include "phone/link/send.h"
#include "phone/screen.h"
#include "phone/settings.h"
#include "phone/sounds.h"
#include "phone/states/in_call.h"
#include "phone/states/states.h"

namespace pvx::ui {
namespace {

constexpr std::size_t max_tone_digits = 7;

struct message {
    std::string_view line;
    std::string_view rest; // after the word that was recognised

    /// The rest without the character that separates it from the word.
    std::string_view argument() const { return rest.empty() ? rest : rest.substr(1); }
};

// Tones and rings

void on_ring(pvxui& ui, const message& m)
{
    handle_rg_info(ui, m.rest);
}

void on_music(pvxui& ui, const message&)
{
    prepare_sound(ui);
    ui.audio->play_music("/usr/au/music.au");
}

void on_busy_tone(pvxui& ui, const message&)
{
    prepare_sound(ui);
    ui.audio->play_tone(tone::busy);
}

void on_dial_tone(pvxui& ui, const message&)
{
    prepare_sound(ui);
    if (std::exchange(ui.dial.no_dial_tone, false))
        return;
    ui.audio->play_tone(tone::dial);
    ui_client_emit_event(ui, "OnDialTone");
}

void on_ring_back(pvxui& ui, const message&)
{
    open_audio(ui.audio);
    ui.audio->play_tone(tone::ring_back);
}

void on_stop_signals(pvxui& ui, const message&)
{
    stop_signals(ui);
}

tone numbered_tone(const message& m)
{
    return static_cast<tone>(to_int(m.rest.substr(0, max_tone_digits)));
}

void on_tone(pvxui& ui, const message& m)
{
    if (!m.rest.empty())
        restart_tone(ui, numbered_tone(m));
}

void on_flagged_tone(pvxui& ui, const message& m)
{
    if (!m.rest.empty())
        restart_tone(ui, flagged(numbered_tone(m)));
}

void on_dtmf(pvxui& ui, const message& m)
{
    if (m.argument().empty())
        return;
    play_key_feedback(ui, m.argument().front());
    print("key_buf = [%s], key = %s \n", m.argument(), m.argument().substr(0, 1));
}

// The course of a call

void on_caller_id(pvxui& ui, const message& m)
{
    if (do_not_disturb(ui)) {
        hand_up(ui);
        return;
    }
    ui.leds.turn_on_backlight(30s);
    ui_client_emit_event(ui, "OnIncomingCall", m.argument());
}

void on_dial(pvxui& ui, const message&)
{
    open_audio(ui.audio);
    ui.leds.turn_on_backlight(30s);
    mute_off(ui);
    ui.idle.call_handed_back = false;
    if (!timer_is_armed(ui.dial.app_dial_timer))
        ui_client_emit_event(ui, "OnDialOut");
}

void on_app_dial(pvxui& ui, const message& m)
{
    open_audio(ui.audio);
    ui.audio->play_tone(tone::silence);
    start_timer(ui.dial.app_dial_timer);
    ui_client_emit_event(ui, "OnAppDial", m.rest);
}

void on_connected(pvxui& ui, const message&)
{
    setsyscfg("RING_SELECT_DISABLE", "1");
    ui.audio->clear_dtmf_buf();
}

void on_callstate(pvxui& ui, const message& m)
{
    open_audio(ui.audio);
    ui.audio->stop_music();
    ui.audio->play_tone(tone::silence);
    show_handfree(ui);
    ui.status.status_text.clear();
    ui.leds.turn_on_backlight(30s);
    ui_client_emit_event(ui, "OnUpdateCallInfo", m.argument());
}

void on_held_call_returned(pvxui& ui, const message&)
{
    mute_unattended_call(ui);
    ui.idle.call_handed_back = true;
    ui.idle.status_refreshes = 0; // the idle screen's next refresh sounds the reminder
}

void on_outband_dtmf(pvxui& ui, const message& m)
{
    ui.call.outband_dtmf = m.argument().starts_with('1');
}

void on_idle(pvxui& ui, const message&)
{
    setsyscfg("RING_SELECT_DISABLE", "0");
    open_audio(ui.audio);
    ui.audio.ringing = false;
    mute_off(ui); // a held call that came back may have ended without being taken
    ui.idle.call_handed_back = false;
    show_handfree(ui);
    ui.status.status_text.clear();
    ui.star.idle_key_buf.clear();
    ui.dial.input_mode = entry_kind::number;
    ui.dial.preset_num.clear(); // of a call that was refused before it began
    ui.leds.turn_on_backlight(10s);
    ui.audio->clear_dtmf_buf();
    ui_client_emit_event(ui, "OnIdle");
}

void on_call_record(pvxui& ui, const message& m)
{
    parse_cdr(ui, m.argument());
}

// Registration and network

void on_unregistered(pvxui& ui, const message&)
{
    open_audio(ui.audio);
    setsyscfg("GK_REG", "UNREGISTERED");
    setsyscfg("STATUS", "LOGOUT");
    ui.status.registered = false;
    ui.status.status_text.clear();
    set_title(ui);
    if (ui.hardware.has_status_leds())
        ui.leds.set(led_id::network, true);
    if (!ui.has_text_lcd())
        ui.icons.flash_service_bars();
    ui_client_emit_event(ui, "OnCallRelease");

    // This is also the first word of a call control that has started anew, and will never say that
    // the call of its predecessor is over.
    if (ui.audio.ringing || ui.state_name == in_calling_state.name)
        stop_signals(ui);
    change_channel(ui, display_channel::main);
    enter_state(ui, idle_state, 0s);
}

void on_registered(pvxui& ui, const message&)
{
    open_audio(ui.audio);
    setsyscfg("GK_REG", "REGISTERED");
    setsyscfg("STATUS", "LOGIN");
    ui.status.registered = true;
    if (ui.status.mwi || ui.status.missed_calls > 0) {
        // The LED was lit steadily meanwhile, and only a change of mode makes it blink again.
        ui.leds.network_led_blink(network_blink::none);
        ui.leds.network_led_blink(network_blink::slow);
    }
    if (!ui.has_text_lcd())
        ui.icons.show_service_bars();
}

void on_pppoe_link(pvxui& ui, const message&)
{
    ui.status.pppoe_link = true;
}

void on_pppoe_unlink(pvxui& ui, const message&)
{
    ui.status.pppoe_link = false;
    ui.status.registered = false;
}

/// The network services end their messages with no line feed, so two may arrive as one line.
void process_joined_message(pvxui& ui, const message& m)
{
    if (m.rest.size() > 1)
        process_pvx_info(ui, m.rest);
}

void on_net_down(pvxui& ui, const message& m)
{
    ui.status.net_text = bounded(m.line, max_short_text_length);
    ui.status.net_up = false;
    ui_client_emit_event(ui, "OnIdle");
    process_joined_message(ui, m);
}

void on_net_up(pvxui& ui, const message& m)
{
    ui.status.cable_plugged = true;
    ui.status.net_up = true;
    ui.status.net_text.clear();
    process_joined_message(ui, m);
}

void on_plug(pvxui& ui, const message& m)
{
    ui.status.cable_plugged = true;
    process_joined_message(ui, m);
}

void on_unplug(pvxui& ui, const message& m)
{
    ui.status.cable_plugged = false;
    ui.status.registered = false;
    ui_client_emit_event(ui, "OnIdle");
    process_joined_message(ui, m);
}

// Display and indicators

void on_display(pvxui& ui, const message& m)
{
    ui.leds.turn_on_backlight(30s);
    ui_client_emit_event(ui, "OnDisplay", m.argument());
}

void on_status_line(pvxui& ui, const message& m)
{
    const std::string_view text = trim(m.rest);
    if (text.empty()) {
        ui.status.status_text.clear();
        pvxui_show_status_line(ui);
        return;
    }
    const std::size_t spare_columns =
        graphic_lcd_columns - std::min(text.size(), graphic_lcd_columns);
    ui.status.status_text =
        ui.has_text_lcd() ? to_upper(text) : std::string((spare_columns + 1) / 2, ' ').append(text);
    // On the idle screen only ringing sounds: a caller who waits rings once the line is free.
    if (ui.status.net_up && ui.status.registered && ui.state_name != idle_state.name)
        scri_gen_indication_tone(ui);
    pvxui_show_status_line(ui);
}

void on_hold_led(pvxui& ui, const message& m)
{
    if (ui.has_text_lcd())
        set_hold_indicator(ui, m.rest);
}

void on_message_waiting(pvxui& ui, const message& m)
{
    set_message_waiting(ui, !m.rest.empty());
}

void on_missed_calls_read(pvxui& ui, const message&)
{
    clear_missed_calls(ui);
}

void on_contrast(pvxui& ui, const message& m)
{
    if (ui.has_text_lcd())
        ui_client_set_lcd_contrast(ui, m.rest.substr(0, 1));
}

void on_language(pvxui&, const message& m)
{
    print("tmp buf = [%s] \n ", split_once(m.rest, ':').after.substr(0, max_short_text_length));
    set_language();
}

void on_browser(pvxui& ui, const message& m)
{
    show_page(ui, bounded(m.argument(), max_number_length));
}

bool is(std::string_view line, std::string_view word)
{
    return line == word;
}

bool starts_with(std::string_view line, std::string_view word)
{
    return line.starts_with(word);
}

struct message_rule {
    std::string_view word;
    bool (*matches)(std::string_view line, std::string_view word);
    void (*effect)(pvxui&, const message&);
};

// The first row that matches decides, so "Dial" is a request to dial "ial".
// clang-format off
constexpr message_rule message_rules[] = {
    {"rg",        starts_with,  on_ring},
    {"music",     istarts_with, on_music},
    {"bz",        is,           on_busy_tone},
    {"dl",        is,           on_dial_tone},
    {"wt",        is,           on_ring_back},
    {"ss",        istarts_with, on_stop_signals},
    {"ci",        starts_with,  on_caller_id},
    {"CONNECTED", is,           on_connected},
    {"DTMF",      istarts_with, on_dtmf},
    {"D",         starts_with,  on_app_dial},
    {"RSIP",      is,           on_unregistered},
    {"SVRD",      starts_with,  on_registered},
    {"LINK",      is,           on_pppoe_link},
    {"UNLINK",    is,           on_pppoe_unlink},
    {"READ",      is,           on_missed_calls_read},
    {"idle",      iequals,      on_idle},
    {"dial",      istarts_with, on_dial},
    {"callstate", istarts_with, on_callstate},
    {"display",   istarts_with, on_display},
    {"SCRI",      istarts_with, on_status_line},
    {"CDR",       istarts_with, on_call_record},
    {"NETDOWN",   istarts_with, on_net_down},
    {"NETUP",     istarts_with, on_net_up},
    {"LED:",      istarts_with, on_hold_led},
    {"PLUG",      istarts_with, on_plug},
    {"UNPLUG",    istarts_with, on_unplug},
    {"MWI",       istarts_with, on_message_waiting},
    {"LCD:",      istarts_with, on_contrast},
    {"tonef",     istarts_with, on_flagged_tone},
    {"tone",      istarts_with, on_tone},
    {"LANG",      istarts_with, on_language},
    {"lchold",    istarts_with, on_held_call_returned},
    {"T_OB_DTMF", istarts_with, on_outband_dtmf},
    {"BROWSER",   istarts_with, on_browser},
};
// clang-format on

} // namespace

void process_pvx_info(pvxui& ui, std::string_view line)
{
    line = trim(split_once(line, '\0').before);
    print_error("%s():[%s]\n", __func__, blank_controls(line));
    for (const message_rule& rule : message_rules) {
        if (rule.matches(line, rule.word)) {
            rule.effect(ui, {line, line.substr(rule.word.size())});
            return;
        }
    }
}

} // namespace pvx::ui
