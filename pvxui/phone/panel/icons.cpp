#include "phone/panel/icons.h"

#include "common/syscfg.h"
#include "phone/panel/gpio.h"
#include "runtime/log.h"

#include <fcntl.h>

namespace pvx::ui {
namespace {

constexpr std::uint32_t select_row_request = 81;
constexpr std::uint32_t select_group_request = 82;
constexpr std::uint32_t contrast_request = 83;
constexpr std::int32_t icon_row = 0x7F;

constexpr std::int32_t speaker_led_pin = 7;
constexpr std::int32_t m6307_speaker_led_pin = 36; // active-high, unlike the others

struct icon_bits {
    std::size_t byte; // byte 0 is group 1; bytes 1 and 2 are group 2
    std::uint8_t mask;
};

// In the order of the enumeration.
constexpr icon_bits icon_table[] = {
    {0, 0x01}, // up
    {0, 0x02}, // mute
    {0, 0x0C}, // speaker
    {0, 0x10}, // message
    {1, 0x08}, // bell1
    {1, 0x04}, // bell2
    {1, 0x10}, // bell3
    {1, 0x20}, // bell4
    {1, 0x40}, // handset
    {1, 0x80}, // ser1
    {2, 0x01}, // ser2
    {2, 0x02}, // ser3
    {2, 0x04}, // ser4
    {2, 0x08}, // down
};

} // namespace

icon_panel::icon_panel(const board& kind, led_panel& leds)
    : board_(kind), leds_(leds), icon_timer_(
                                     1s, [this] { icon_flashing(); }, "icon_flashing")
{
}

bool icon_panel::open()
{
    glcd_ = device::open("/dev/glcd", O_WRONLY);
    return static_cast<bool>(glcd_);
}

void icon_panel::set_icon(icon which, bool on)
{
    if (board_.lcd_type != lcd_kind::type1)
        return;
    const auto [byte, mask] = icon_table[static_cast<std::size_t>(which)];
    shadow_[byte] = static_cast<std::uint8_t>(on ? shadow_[byte] | mask : shadow_[byte] & ~mask);

    const bool first_group = byte == 0;
    if (!glcd_.request_value(select_row_request, icon_row))
        logsyserr();
    if (!glcd_.request_value(select_group_request, first_group ? 1 : 2))
        logsyserr();
    glcd_.write(first_group ? std::array<std::uint8_t, 2>{shadow_[0], 0}
                            : std::array{shadow_[1], shadow_[2]});
}

void icon_panel::speaker_icon(bool on, bool ringing)
{
    set_icon(icon::speaker, on);
    if (board_.lcd_type == lcd_kind::type3 && (on || !ringing))
        led(speaker_led_pin, !on);
    else if (board_.model == phone_model::m6307 && !syscfg_text("SPK_LED").empty())
        led(m6307_speaker_led_pin, on);
}

void icon_panel::mute_icon(bool on, bool hold_blink)
{
    set_icon(icon::mute, on);
    if (!on)
        leds_.set(led_id::hold, hold_blink);
    else if (!hold_blink)
        leds_.blink(led_id::hold);
}

void icon_panel::ring_vol_icon(int level)
{
    set_icon(icon::bell1, level >= 1);
    set_icon(icon::bell2, level >= 2);
    set_icon(icon::bell3, level >= 3);
    set_icon(icon::bell4, level >= 1);
}

void icon_panel::flash_service_bars()
{
    if (board_.lcd_type == lcd_kind::type1)
        start_timer(icon_timer_, forever);
}

void icon_panel::show_service_bars()
{
    stop_timer(icon_timer_);
    set_service_bars(true);
}

bool icon_panel::set_glcd_contrast(int level)
{
    if (glcd_.request_value(contrast_request, level))
        return true;
    logsyserr();
    return false;
}

void icon_panel::icon_flashing()
{
    set_service_bars(!bars_lit_);
}

void icon_panel::set_service_bars(bool on)
{
    bars_lit_ = on;
    for (const icon bar : {icon::ser1, icon::ser2, icon::ser3, icon::ser4})
        set_icon(bar, on);
}

} // namespace pvx::ui
