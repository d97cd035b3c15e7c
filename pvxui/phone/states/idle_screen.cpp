#include "phone/states/idle_screen.h"

#include "phone/screen.h"
#include "phone/settings.h"
#include "phone/sounds.h"
#include "phone/states/states.h"

namespace pvx::ui {
namespace {

constexpr int refreshes_per_indication = 5;

// The steps of idle_cycle: missed calls first, then voice mail.
constexpr int last_missed_calls_step = 3;
constexpr int last_voice_mail_step = 6;

// Pairs of glyphs from the graphic display's font.
constexpr std::string_view registered_glyphs = "\xFE\xFD";
constexpr std::string_view unregistered_glyphs = "\xFD\xFC";
constexpr std::string_view pppoe_up_glyphs = "\xFE\xFC";
constexpr std::string_view pppoe_down_glyphs = "\xFD\xFE";

bool ringer_is_off(const pvxui& ui)
{
    return ui.audio.ready && ui.audio.ring_level == 0;
}

/// A held call that the far end has given back waits for the user, so a tone reminds of it. The
/// user's own held calls are only shown.
void remind_of_status(pvxui& ui)
{
    const phone_status& status = ui.status;
    if (!status.registered || !status.cable_plugged || !status.net_up ||
        status.status_text.empty() || !ui.idle.call_handed_back)
        return;
    if (ui.idle.status_refreshes == 0)
        idle_gen_indication_tone(ui);
    ui.idle.status_refreshes = (ui.idle.status_refreshes + 1) % refreshes_per_indication;
}

std::string graphic_status_line(const pvxui& ui)
{
    const phone_status& status = ui.status;
    if (!status.cable_plugged)
        return "Cable Disconnected";
    if (!status.net_up)
        return translate(status.net_text);
    if (!ui.audio.ready)
        return status.status_text;
    if (!status.registered)
        return "   " + translate("CONNECTING SERVER");
    if (!status.status_text.empty())
        return status.status_text;
    return do_not_disturb(ui) ? translate("Do not disturb") : ui.idle.title;
}

void draw_graphic_screen(pvxui& ui)
{
    const phone_status& status = ui.status;
    std::string screen =
        format("%s\n\n%s\n%s\n", gettime(ui, time_of_day()),
               ui.audio.ready ? ui.idle.vendor : "    Initializing...", graphic_status_line(ui));
    if (ui.hardware.lcd_type == lcd_kind::type0)
        screen += status.registered ? registered_glyphs : unregistered_glyphs;
    if (status.pppoe_link)
        screen += *status.pppoe_link ? pppoe_up_glyphs : pppoe_down_glyphs;
    if (status.mwi && status.missed_calls == 0)
        screen += "   " + translate("VOICE MAIL");
    ui_client_display(ui, screen);
}

std::string text_status_line(const pvxui& ui)
{
    const phone_status& status = ui.status;
    if (!status.cable_plugged)
        return translate("WAN DISCONNECT");
    if (!status.net_up)
        return translate(status.net_text);
    if (ui.audio.ready && !status.registered)
        return translate("CONNECTING") + "...";
    if (!status.status_text.empty())
        return translate(status.status_text);
    if (!ui.audio.ready)
        return translate("INITIALIZING.");
    if (do_not_disturb(ui))
        return translate("DO NOT DISTURB");
    if (ringer_is_off(ui))
        return translate("RINGER OFF");
    return ui.idle.title.size() < 2 ? "  " + translate("VOIP PHONE") : ui.idle.title;
}

/// Moves on by one refresh, and says whether it is the voice mail's turn.
bool advance_idle_cycle(pvxui& ui)
{
    int& step = ui.idle.idle_cycle;
    if (!ui.status.registered || !ui.status.mwi || ui.status.missed_calls == 0) {
        step = 0;
        return false;
    }
    if (step > last_voice_mail_step)
        step = 1;
    ++step;
    return shows_voice_mail_line(ui);
}

/// Missed calls and voice mail take the place of the status line; empty when there are none.
std::string text_news_line(pvxui& ui)
{
    const bool voice_mail_turn = advance_idle_cycle(ui);
    const int missed = ui.status.missed_calls;
    if (!ui.status.registered)
        return {};
    if (missed > 0)
        ui.leds.network_led_blink(msg_led_blink() ? network_blink::slow : network_blink::none);
    if (missed > 0 && !voice_mail_turn)
        return format(" %d %s", missed,
                      missed == 1 ? translate("CALL MISSED") : translate("CALLS MISSED"));
    return ui.status.mwi ? "  " + translate("VOICE MAIL") : "";
}

void draw_text_screen(pvxui& ui)
{
    const std::string news = text_news_line(ui);
    ui_client_display(ui, news.empty() ? "DTMF:               " : "DTMF:        ");
    ui_client_display(ui, word_line(news.empty() ? text_status_line(ui) : news));
}

void update_time(pvxui& ui)
{
    const phone_status& status = ui.status;
    if (ui.hardware.has_status_leds() && status.registered && !status.mwi &&
        status.missed_calls == 0) {
        ui.leds.network_led_blink(network_blink::none);
        ui.leds.set(led_id::network, false);
    }
    remind_of_status(ui);
    if (ui.has_text_lcd())
        draw_text_screen(ui);
    else
        draw_graphic_screen(ui);
}

} // namespace

void pvxui_update_time(pvxui& ui)
{
    update_time(ui);
    const bool at_leisure = ui.has_text_lcd() && ui.status.missed_calls == 0 && ringer_is_off(ui);
    enter_state(ui, idle_state, at_leisure ? 6s : 1s);
}

void startup_update_time(pvxui& ui)
{
    update_time(ui);
    enter_state(ui, startup_state, 1s);
}

bool shows_voice_mail_line(const pvxui& ui)
{
    // The cycle has already moved on from the step that was drawn.
    return ui.idle.idle_cycle - 1 > last_missed_calls_step;
}

std::string gettime(const pvxui& ui, std::time_t when)
{
    const auto local = static_cast<std::time_t>(when + seconds(ui.idle.tz_hours).count());
    std::tm date{};
    ::gmtime_r(&local, &date);
    return format(" %d-%02d-%02d %02d:%02d:%02d", date.tm_year + 1900, date.tm_mon + 1,
                  date.tm_mday, date.tm_hour, date.tm_min, date.tm_sec);
}

} // namespace pvx::ui
