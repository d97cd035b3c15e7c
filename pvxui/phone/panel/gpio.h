// The board's output pins behind /dev/gpio: LEDs, backlight, contrast and the codec's switches.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace pvx::ui {

struct pin_setting {
    std::int32_t pin;
    std::uint8_t value;
};

/// Sets the pins in turn. The first failure is logged and ends it.
bool set_pins(std::initializer_list<pin_setting> settings);

/// A contrast level from 0 to 3 on the two active-low pins that carry its bits.
bool set_contrast_pins(std::int32_t low_bit_pin, std::int32_t high_bit_pin, int level);

bool led(std::int32_t pin, std::uint8_t value);
bool back_light(std::uint8_t value);

} // namespace pvx::ui
