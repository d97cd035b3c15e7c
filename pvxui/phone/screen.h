// What the screens have in common. The text display has a line for words and one for the number,
// and a prefix says which of them a text is for.
#pragma once

#include "browser/display/translate.h"
#include "phone/pvxui.h"

namespace pvx::ui {

constexpr std::size_t graphic_lcd_columns = 20;
constexpr std::size_t text_lcd_columns = 15;
constexpr std::size_t max_screen_length = 127;

inline std::string word_line(std::string_view text)
{
    return format("ALPHABET:%s", text);
}

inline std::string number_line(std::string_view text)
{
    return format("DTMF:%s", text);
}

/// The text for the line of words on the text display, and as it is for the others.
inline std::string words_for(const pvxui& ui, std::string_view text)
{
    return ui.has_text_lcd() ? word_line(text) : std::string(text);
}

/// Hands the screen to the page browser.
inline void show_page(pvxui& ui, std::string_view address)
{
    browser_show(*ui.browser, address);
}

} // namespace pvx::ui
