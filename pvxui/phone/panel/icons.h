// The fixed icons of the display, behind /dev/glcd. Only LCD type 1 has them; on other boards the
// speaker and mute icons show as LEDs.
#pragma once

#include "common/device.h"
#include "phone/panel/leds.h"

namespace pvx::ui {

enum class icon {
    up,
    mute,
    speaker,
    message,
    bell1,
    bell2,
    bell3,
    bell4,
    handset,
    ser1,
    ser2,
    ser3,
    ser4,
    down,
};

class icon_panel {
public:
    icon_panel(const board& kind, led_panel& leds);
    icon_panel(const icon_panel&) = delete;

    /// Opens /dev/glcd, which LCD types 0 and 1 have. A failure leaves its reason in errno.
    bool open();

    void set_icon(icon which, bool on);

    /// On LCD type 3 the speaker LED goes with it, except that a ring keeps the LED lit.
    void speaker_icon(bool on, bool ringing);

    /// The hold LED blinks with it, unless call control has claimed that LED (`hold_blink`).
    void mute_icon(bool on, bool hold_blink);

    void ring_vol_icon(int level);

    /// The four service bars flash once a second while the phone is not registered.
    void flash_service_bars();
    void show_service_bars();

    /// The contrast of model 6307, which is set through the display device.
    bool set_glcd_contrast(int level);

private:
    board board_;
    led_panel& leds_;
    device glcd_;
    std::array<std::uint8_t, 3> shadow_{}; // the device takes whole groups of icons
    bool bars_lit_ = false;
    timer icon_timer_;

    void icon_flashing();
    void set_service_bars(bool on);
};

} // namespace pvx::ui
