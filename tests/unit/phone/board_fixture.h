// A board's panel and sound on scripted devices, without the rest of the phone.
#pragma once

#include "common/syscfg.h"
#include "phone/audio/audio.h"
#include "runtime/app.h"
#include "tests/support/scripted_devices.h"
#include "tests/support/stepped_clock.h"
#include "tests/support/temp_root.h"

#include <gmock/gmock.h>

namespace pvx::ui {

using requests = std::vector<test::device_request>;

struct test_board {
    explicit test_board(const board& kind, test::sound_hardware sound = test::sound_hardware::dsp)
        : devices(sound), leds(kind), icons(kind, leds), au(kind, icons)
    {
        clock.turn = app_turn;
        clock.neighbours = [this] { devices.serve(); };
        EXPECT_TRUE(icons.open());
    }

    test::temp_root root;
    test::stepped_clock clock;
    test::scripted_devices devices;
    led_panel leds;
    icon_panel icons;
    audio au;
};

} // namespace pvx::ui
