#include "phone/panel/leds.h"

#include "phone/panel/gpio.h"

namespace pvx::ui {
namespace {

struct led_wiring {
    std::int32_t pin; // active-low
    bool on_rx4400;   // that model has this LED alone, and the others lack it
    milliseconds period;
    std::string_view timer_name;
};

constexpr auto slow_period = 1500ms;
constexpr auto fast_period = 150ms;

// In the order of led_id.
constexpr led_wiring led_table[] = {
    {8, false, 500ms, "hold_led"},
    {9, false, slow_period, "network_led"},
    {7, false, 100ms, "spk_led"},
    {30, true, 500ms, "inuse_led"},
};

constexpr std::uint8_t backlight_full = 15;

const led_wiring& wiring_of(led_id which)
{
    return led_table[static_cast<std::size_t>(which)];
}

} // namespace

led_panel::lamp::lamp(led_panel& panel, led_id which)
    : lit_time(wiring_of(which).period), dark_time(lit_time),
      blink_timer(
          lit_time, [this, &panel, which] { panel.blink_step(which, !lit); },
          wiring_of(which).timer_name)
{
}

led_panel::led_panel(const board& kind)
    : board_(kind), lamps_{{{*this, led_id::hold},
                            {*this, led_id::network},
                            {*this, led_id::speaker},
                            {*this, led_id::inuse}}},
      backlight_timer_(
          10s, [] { back_light(0); }, "turn_off_backlight")
{
}

void led_panel::set(led_id which, bool on)
{
    stop_timer(lamp_of(which).blink_timer);
    drive(which, on);
}

void led_panel::blink(led_id which)
{
    blink_step(which, true);
}

void led_panel::set_rhythm(led_id which, milliseconds lit, milliseconds dark)
{
    // Call control chooses the hold LED's rhythm, and a period of 0 would keep the loop busy.
    constexpr auto shortest = 10ms;
    lamp_of(which).lit_time = std::max(lit, shortest);
    lamp_of(which).dark_time = std::max(dark, shortest);
}

void led_panel::network_led_blink(network_blink mode)
{
    if (board_.model == phone_model::rx4400 || !board_.has_status_leds())
        return;
    const bool unchanged = mode == (slow_blink_wanted_ ? network_blink::slow : network_blink::none);
    if (unchanged && !fast_blink_wanted_)
        return;

    if (mode == network_blink::none || mode == network_blink::slow)
        slow_blink_wanted_ = mode == network_blink::slow;
    if (mode != network_blink::slow)
        fast_blink_wanted_ = mode == network_blink::fast;

    if (fast_blink_wanted_)
        blink_network(fast_period);
    else if (slow_blink_wanted_)
        blink_network(slow_period);
    else
        set(led_id::network, false);
}

void led_panel::turn_on_backlight(seconds time)
{
    if (board_.model != phone_model::rx4400)
        return;
    backlight_timer_.period = time;
    start_timer(backlight_timer_);
    back_light(backlight_full);
}

/// False when the model lacks the LED. A pin that fails is tried again at the next blink.
bool led_panel::drive(led_id which, bool on)
{
    const led_wiring& wiring = wiring_of(which);
    if (wiring.on_rx4400 != (board_.model == phone_model::rx4400))
        return false;
    lamp_of(which).lit = on;
    led(wiring.pin, !on);
    return true;
}

void led_panel::blink_step(led_id which, bool on)
{
    if (!drive(which, on))
        return;
    lamp& light = lamp_of(which);
    light.blink_timer.period = on ? light.lit_time : light.dark_time;
    start_timer(light.blink_timer);
}

void led_panel::blink_network(milliseconds period)
{
    set_rhythm(led_id::network, period, period);
    blink(led_id::network);
}

} // namespace pvx::ui
