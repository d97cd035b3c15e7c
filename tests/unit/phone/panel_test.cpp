#include "tests/unit/phone/board_fixture.h"

namespace pvx::ui {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
namespace pin = test::pin;

TEST(Leds, EachModelDrivesOnlyItsOwnIndicators)
{
    const std::pair<phone_model, requests> cases[] = {
        {phone_model::other, {{8, 0}, {9, 0}, {7, 0}}},
        {phone_model::rx4400, {{30, 0}, {31, 15}, {31, 0}}},
    };
    for (const auto& [model, expected] : cases) {
        test_board phone({model});
        for (led_id which : {led_id::hold, led_id::network, led_id::speaker, led_id::inuse})
            phone.leds.set(which, true);
        phone.leds.turn_on_backlight(60s);
        phone.clock.advance(59s);
        EXPECT_NE(phone.devices.gpio.last(pin::backlight), 0U);
        phone.clock.advance(1s);
        EXPECT_EQ(phone.devices.gpio.take_requests(), expected);
        EXPECT_EQ(phone.devices.gpio.open_count(), 0U);
    }
}

TEST(Leds, BlinkInTheirRhythmThroughFailuresUntilSet)
{
    test_board phone({});
    phone.devices.gpio.on_request = [](auto&) { return EIO; };
    phone.leds.set_rhythm(led_id::hold, 100ms, 900ms);
    phone.leds.blink(led_id::hold);
    phone.clock.advance(990ms);
    EXPECT_THAT(phone.devices.gpio.values(pin::hold_led), ElementsAre(0, 1));
    phone.clock.advance(20ms);
    phone.leds.set(led_id::hold, false);
    phone.clock.advance(10s);
    EXPECT_THAT(phone.devices.gpio.values(pin::hold_led), ElementsAre(0, 1, 0, 1));
}

TEST(Leds, ARingOutranksTheMessageBlinkWhichReturnsAfterIt)
{
    test_board phone({.lcd_type = lcd_kind::type3});
    const auto changes_in_3s = [&](network_blink mode) {
        phone.leds.network_led_blink(mode);
        phone.devices.gpio.take_requests();
        phone.clock.advance(3010ms);
        return phone.devices.gpio.values(pin::network_led).size();
    };
    EXPECT_EQ(changes_in_3s(network_blink::fast), 20U);
    EXPECT_EQ(changes_in_3s(network_blink::fast_ends), 0U);
    EXPECT_EQ(changes_in_3s(network_blink::fast), 20U);
    EXPECT_EQ(changes_in_3s(network_blink::slow), 20U);
    EXPECT_EQ(changes_in_3s(network_blink::fast_ends), 2U);
    EXPECT_EQ(changes_in_3s(network_blink::none), 0U);

    // With no blinking to end, an LED that was lit for another reason stays lit.
    phone.leds.set(led_id::network, true);
    phone.leds.network_led_blink(network_blink::none);
    EXPECT_TRUE(phone.devices.lit(pin::network_led));
}

TEST(Icons, AChangeRewritesItsGroupAndKeepsTheOtherIcons)
{
    test_board phone({.lcd_type = lcd_kind::type1});
    auto& glcd = phone.devices.glcd;
    phone.icons.set_icon(icon::bell1, true);
    phone.icons.speaker_icon(true, false);
    phone.icons.set_icon(icon::handset, true);
    phone.icons.set_icon(icon::down, true);
    phone.icons.set_icon(icon::bell1, false);
    EXPECT_THAT(glcd.values(81), testing::Each(0x7F));
    EXPECT_THAT(glcd.values(82), ElementsAre(2, 1, 2, 2, 2));
    EXPECT_THAT(glcd.take_writes(), ElementsAre(bytes{0x08, 0}, bytes{0x0C, 0}, bytes{0x48, 0},
                                                bytes{0x48, 0x08}, bytes{0x40, 0x08}));

    for (const auto& [level, bells] : {std::pair{1, 0x28}, {2, 0x2C}, {5, 0x3C}, {0, 0}}) {
        phone.icons.ring_vol_icon(level);
        EXPECT_EQ(glcd.take_writes().back()[0], 0x40 | bells) << level;
    }
}

TEST(Icons, ServiceBarsFlashUntilTheyAreShown)
{
    test_board phone({.lcd_type = lcd_kind::type1});
    phone.icons.flash_service_bars();
    phone.clock.advance(1s);
    EXPECT_EQ(phone.devices.glcd.take_writes().back(), (bytes{0x80, 0x07}));
    phone.clock.advance(1s);
    EXPECT_EQ(phone.devices.glcd.take_writes().back(), (bytes{0, 0}));
    phone.icons.show_service_bars();
    phone.clock.advance(5s);
    EXPECT_EQ(phone.devices.glcd.take_writes().back(), (bytes{0x80, 0x07}));
}

TEST(Icons, TheTextDisplayShowsSpeakerAndMuteWithLeds)
{
    test_board phone({.lcd_type = lcd_kind::type3});
    phone.icons.speaker_icon(true, false);
    phone.icons.speaker_icon(false, true);
    EXPECT_TRUE(phone.devices.lit(pin::speaker_led)) << "a ring keeps it lit";
    phone.icons.speaker_icon(false, false);
    EXPECT_FALSE(phone.devices.lit(pin::speaker_led));

    phone.icons.mute_icon(true, false);
    phone.clock.advance(600ms);
    phone.icons.mute_icon(false, true);
    phone.clock.advance(5s);
    EXPECT_THAT(phone.devices.gpio.values(pin::hold_led), ElementsAre(0, 1, 0));
    EXPECT_THAT(phone.devices.glcd.take_writes(), IsEmpty());
}

TEST(Icons, Model6307HasASpeakerLedOfItsOwnWhenConfigured)
{
    test_board phone({phone_model::m6307});
    phone.icons.speaker_icon(true, false);
    setsyscfg("SPK_LED", "yes");
    phone.icons.speaker_icon(true, false);
    phone.icons.speaker_icon(false, false);
    EXPECT_EQ(phone.devices.gpio.take_requests(), (requests{{36, 1}, {36, 0}}));
}

} // namespace
} // namespace pvx::ui
