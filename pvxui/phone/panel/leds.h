// The indicator LEDs and the backlight. An indicator that the model lacks ignores what it is told.
#pragma once

#include "phone/panel/board.h"
#include "runtime/timer.h"

#include <array>

namespace pvx::ui {

enum class led_id { hold, network, speaker, inuse };

/// The network LED blinks slowly for waiting messages and missed calls, and fast for a ring, which
/// goes first.
enum class network_blink { none = 0, slow = 1, fast = 8, fast_ends = 9 };

class led_panel {
public:
    explicit led_panel(const board& kind);
    led_panel(const led_panel&) = delete;

    /// Steadily on or off.
    void set(led_id which, bool on);

    /// Blinks, beginning with the light, until the LED is set.
    void blink(led_id which);

    /// The rhythm of this and all later blinking.
    void set_rhythm(led_id which, milliseconds lit, milliseconds dark);

    void network_led_blink(network_blink mode);

    void turn_on_backlight(seconds time);

private:
    struct lamp {
        lamp(led_panel& panel, led_id which);

        milliseconds lit_time;
        milliseconds dark_time;
        bool lit = false;
        timer blink_timer;
    };

    board board_;
    std::array<lamp, 4> lamps_;
    timer backlight_timer_;
    bool slow_blink_wanted_ = false;
    bool fast_blink_wanted_ = false;

    lamp& lamp_of(led_id which) { return lamps_[static_cast<std::size_t>(which)]; }
    bool drive(led_id which, bool on);
    void blink_step(led_id which, bool on);
    void blink_network(milliseconds period);
};

} // namespace pvx::ui
