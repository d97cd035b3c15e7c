#include "phone/indicators.h"

#include "phone/settings.h"

namespace pvx::ui {
namespace {

constexpr milliseconds hold_blink_period = 500ms;
constexpr std::string_view message_icon = "6";
constexpr std::string_view blink_request = "BLINK";

/// A time that is missing, or would leave the loop no rest, is the usual one.
milliseconds blink_time(std::span<const std::string_view> times, std::size_t index)
{
    const milliseconds time(index < times.size() ? to_int(times[index]) : 0);
    return time > 0ms ? time : hold_blink_period;
}

void hold_indicator_off(pvxui& ui)
{
    if (ui.audio.user_mute) {
        ui.audio->mute(mute_mode::microphone);
        ui.leds.blink(led_id::hold);
    } else {
        ui.leds.set(led_id::hold, false);
    }
}

} // namespace

void show_handfree(pvxui& ui)
{
    if (ui.hardware.has_status_leds())
        ui.leds.set(led_id::speaker, ui.handfree);
}

void blink_inuse_led(pvxui& ui, milliseconds period)
{
    ui.leds.set_rhythm(led_id::inuse, period, period);
    ui.leds.blink(led_id::inuse);
}

void restore_inuse_led(pvxui& ui)
{
    if (ui.status.hold_blink)
        blink_inuse_led(ui, hold_blink_period);
    else
        ui.leds.set(led_id::inuse, ui.offhook);
}

// A model has either the hold LED or the in-use LED, and ignores what is said to the other.
void set_hold_indicator(pvxui& ui, std::string_view request)
{
    if (request == "ON") {
        ui.status.hold_blink = true;
        ui.leds.set(led_id::hold, true);
        restore_inuse_led(ui);
    } else if (request == "OFF") {
        ui.status.hold_blink = false;
        hold_indicator_off(ui);
        restore_inuse_led(ui);
    } else if (istarts_with(request, blink_request)) {
        ui.status.hold_blink = true;
        const auto times = words(request.substr(blink_request.size()));
        ui.leds.set_rhythm(led_id::hold, blink_time(times, 0), blink_time(times, 1));
        ui.leds.blink(led_id::hold);
    }
}

void set_message_waiting(pvxui& ui, bool waiting)
{
    ui.status.mwi = waiting;
    if (!waiting) {
        ui_client_show_icon_off(ui, message_icon);
        if (ui.status.missed_calls == 0 || !msg_led_blink())
            ui.leds.network_led_blink(network_blink::none);
    } else if (ui.has_text_lcd()) {
        ui_client_show_icon_on(ui, message_icon);
        ui.leds.network_led_blink(network_blink::slow);
    }
}

void clear_missed_calls(pvxui& ui)
{
    ui.status.missed_calls = 0;
    if (!ui.status.mwi)
        ui.leds.network_led_blink(network_blink::none);
}

} // namespace pvx::ui
