// What one connection to the display server shows, and what the keys do there.
#pragma once

#include "sim/base/control.h"

namespace pvx::sim {

/// A message of the display protocol, in either direction.
struct display_frame {
    char type = 0;
    std::string payload;
};

/// The codes of the keys that mean something to the server itself.
namespace key {
constexpr char enter = 'S';
constexpr char cancel = 'C';
constexpr char up = 'u';
constexpr char down = 'd';
constexpr char left = 'l';
constexpr char pound = '#';
} // namespace key

class screen {
public:
    void draw(const display_frame& frame);

    /// What the client is told about the key.
    display_frame press(char code);

    /// Letters for an input field that takes them.
    void type(std::string_view text);

    void describe(report& out) const;

private:
    enum class form { blank, text, menu, input, picture };

    void show_text(std::string_view text);
    void show_menu(std::string_view text);
    void take_preset(std::size_t length);
    display_frame press_in_menu(char code);
    display_frame press_in_field(char code);
    std::vector<std::string> visible_lines() const;

    form form_ = form::blank;
    std::vector<std::string> lines_; // of a menu: its title and its items
    bool two_lines_ = false;         // a text line and a number line, each set on its own
    std::vector<std::string_view> symbols_;
    std::size_t cursor_ = 1;
    std::string field_; // continues the last line
    bool secret_ = false;
    bool letters_ = false;
};

} // namespace pvx::sim
