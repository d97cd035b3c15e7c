// The kinds of board that the phone runs on. They differ in their indicators and their display.
#pragma once

namespace pvx::ui {

enum class phone_model { other = 0, rx4400 = 4400, m6307 = 6307 };

enum class lcd_kind {
    type0 = 0, // graphic display
    type1 = 1, // graphic display with a row of fixed icons
    type3 = 3, // text display, driven by the display server alone
};

struct board {
    phone_model model = phone_model::other;
    lcd_kind lcd_type = lcd_kind::type0;

    /// Whether the network LED shows rings and messages, and the speaker LED hands-free calls.
    bool has_status_leds() const
    {
        return lcd_type == lcd_kind::type3 || model == phone_model::m6307;
    }
};

} // namespace pvx::ui
