#include "phone/panel/gpio.h"

#include "common/device.h"
#include "runtime/log.h"

#include <fcntl.h>

namespace pvx::ui {
namespace {

constexpr std::uint32_t set_pin_request = 1;
constexpr std::int32_t backlight_pin = 31;

} // namespace

bool set_pins(std::initializer_list<pin_setting> settings)
{
    device gpio = device::open("/dev/gpio", O_RDWR);
    for (const auto [pin, value] : settings) {
        if (!gpio ||
            !gpio.request_put(set_pin_request, byte_writer().le32(pin).le32(value).view())) {
            logsyserr();
            return false;
        }
    }
    return true;
}

bool set_contrast_pins(std::int32_t low_bit_pin, std::int32_t high_bit_pin, int level)
{
    return set_pins({{low_bit_pin, (level & 1) == 0}, {high_bit_pin, level < 2}});
}

bool led(std::int32_t pin, std::uint8_t value)
{
    return set_pins({{pin, value}});
}

bool back_light(std::uint8_t value)
{
    return led(backlight_pin, value);
}

} // namespace pvx::ui
