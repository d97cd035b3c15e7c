/*
 * Holds what one client has put on the display and turns keys into the frames that the client gets
 * back. Drawn frames set the form, and the form decides what a key does: a menu moves its cursor
 * or reports the choice, an input field collects characters and reports them at the end, and
 * elsewhere the key is passed on as it is. A prompt has to come before the frames that refine it,
 * since each new prompt empties the field and goes back to digits.
 */
#include "sim/display/screen.h"

#include "common/format.h"
#include "common/syscfg.h"
#include "sim/base/printable.h"

#include <algorithm>

namespace pvx::sim {
namespace {

constexpr std::string_view text_line = "ALPHABET:";
constexpr std::string_view number_line = "DTMF:";
constexpr char full_block = '\xFF';
constexpr std::size_t max_field = 63;
// With the title this fills the five text rows that face.cpp draws.
constexpr std::size_t visible_items = 4;

/// Pairs of bytes in a text that stand for a symbol of the display's font.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> symbol_names{{
    {"\xFE\xFD", "registered"},
    {"\xFD\xFC", "unregistered"},
    {"\xFE\xFC", "pppoe-up"},
    {"\xFD\xFE", "pppoe-down"},
}};

std::vector<std::string> lines_of(std::string_view text)
{
    const auto pieces = split(text, '\n');
    return {pieces.begin(), pieces.end()};
}

bool is_picture_number(std::string_view text)
{
    return !text.empty() && text.size() <= 4 && std::ranges::all_of(text, is_digit);
}

/// The phone logic keeps its own copy of the number, so the two must agree on this.
bool pound_is_digit(std::size_t typed)
{
    const std::string setting = syscfg_text("POUND_KEY_AS_DIGIT");
    // With setting 2 a pound sign counts as a digit in the first two places, while a later one
    // sends the number. The other flag overrules both settings.
    return !syscfg_flag("DIS_POUND_KEY_AS_DIGIT_THIS") &&
           (setting == "1" || (setting == "2" && typed < 2));
}

} // namespace

void screen::draw(const display_frame& frame)
{
    const std::string& text = frame.payload;
    // With 123 in the field, a 'T' frame of "DTMF:123" is skipped, since show_text would empty the
    // field and end the input. Unknown types change nothing.
    switch (frame.type) {
    case 'T':
        // The redial key repeats the number that it has just put into the field.
        if (form_ != form::input || text != std::string(number_line) + field_)
            show_text(text);
        break;
    case 'B':
        if (!is_picture_number(text))
            return show_menu(text);
        show_text(format("[picture %s]", text));
        // show_text sets the form to text, so the real form is set after it, here and for prompts.
        form_ = form::picture;
        break;
    case 'M':
    case 'R':
        return show_menu(text);
    case 'p':
        if (const std::size_t item = to_unsigned("0x" + text); item > 0 && item < lines_.size())
            cursor_ = item;
        break;
    case 'I':
    case 'P':
        show_text(text);
        form_ = form::input;
        secret_ = frame.type == 'P';
        letters_ = false;
        break;
    case 'S':
        letters_ = text == "ALPHABET";
        break;
    case 'L':
        return take_preset(to_unsigned(text));
    default:
        break;
    }
}

void screen::show_text(std::string_view text)
{
    form_ = form::text;
    field_.clear();
    symbols_.clear();

    std::string plain;
    while (!text.empty()) {
        // A known pair becomes an icon and leaves the text; anything else moves on by one byte.
        const auto symbol = std::ranges::find(symbol_names, text.substr(0, 2),
                                              [](const auto& row) { return row.first; });
        if (symbol != symbol_names.end())
            symbols_.push_back(symbol->second);
        else
            plain += text.front() == full_block ? '#' : text.front();
        text.remove_prefix(symbol != symbol_names.end() ? 2 : 1);
    }

    const bool for_number_line = plain.starts_with(number_line);
    // "ALPHABET:Ann" replaces the first line and "DTMF:12" the second, each leaving the other as
    // it was. Both start empty when the text before was of another kind.
    const bool had_two_lines =
        std::exchange(two_lines_, for_number_line || plain.starts_with(text_line));
    if (!two_lines_) {
        lines_ = lines_of(plain);
        return;
    }
    if (!had_two_lines)
        lines_ = {"", ""};
    lines_[for_number_line ? 1 : 0] = split_once(plain, ':').after;
}

// Resetting everything puts the cursor back on item 1 and drops the symbols, the field and the
// two-line mode.
void screen::show_menu(std::string_view text)
{
    *this = {};
    form_ = form::menu;
    lines_ = lines_of(text);
}

// What the field holds at first came as the end of its prompt.
void screen::take_preset(std::size_t length)
{
    if (form_ != form::input)
        return;
    std::string& last = lines_.back();
    // A prompt of "Name:Bob" with length 3 leaves "Name:" and puts "Bob" into the field, where it
    // can be deleted. A length beyond the line takes all of it.
    const std::size_t start = last.size() - std::min(length, last.size());
    field_ = last.substr(start);
    last.erase(start);
}

display_frame screen::press(char code)
{
    if (form_ == form::menu)
        return press_in_menu(code);
    if (form_ == form::input)
        return press_in_field(code);
    return {form_ == form::picture ? 'B' : 'K', {code}};
}

display_frame screen::press_in_menu(char code)
{
    // The title is not an item; a menu with nothing else passes all its keys on.
    const std::size_t items = lines_.size() - 1;
    if (items > 0 && code == key::enter)
        return {'C', std::to_string(cursor_)};
    // With 3 items, down from 3 gives 3 % 3 + 1 = 1, and up from 1 gives 3. The client still hears
    // of the arrow.
    if (items > 0 && code == key::down)
        cursor_ = cursor_ % items + 1;
    if (items > 0 && code == key::up)
        cursor_ = cursor_ > 1 ? cursor_ - 1 : items;
    return {'K', {code}};
}

display_frame screen::press_in_field(char code)
{
    if (is_digit(code) || code == '*' || (code == key::pound && pound_is_digit(field_.size()))) {
        // A full field ignores the character, but the client is told of the key either way.
        if (field_.size() < max_field)
            field_ += code;
    } else if (!field_.empty()) {
        // In an empty field, enter and a pound sign that is no digit are passed on as plain keys
        // instead.
        if (code == key::enter || code == key::pound)
            return {'I', field_};
        if (code == key::cancel || code == key::left)
            field_.pop_back();
    }
    return {'K', {code}};
}

void screen::type(std::string_view text)
{
    // With 60 characters there, 3 more fit; the inner minimum keeps the subtraction from wrapping
    // below zero. The client learns of the letters only when the field is sent.
    if (form_ == form::input && letters_)
        field_ += text.substr(0, max_field - std::min(field_.size(), max_field));
}

std::vector<std::string> screen::visible_lines() const
{
    if (form_ != form::menu) {
        std::vector<std::string> shown = lines_;
        if (form_ == form::input)
            shown.back() += secret_ ? std::string(field_.size(), '*') : field_;
        return shown;
    }
    std::vector<std::string> shown{lines_.front()};
    // Keeps the cursor in view: on item 6 the menu shows 3 to 6.
    const std::size_t first = cursor_ > visible_items ? cursor_ - visible_items + 1 : 1;
    for (std::size_t item = first; item < std::min(first + visible_items, lines_.size()); ++item)
        shown.push_back(format("%s%d %s", item == cursor_ ? ">" : " ", item, lines_[item]));
    return shown;
}

void screen::describe(report& out) const
{
    // In the order of the form enum, whose value is the index.
    constexpr std::array form_names{"blank", "text", "menu", "input", "picture"};
    out.add("form", form_names.at(static_cast<int>(form_)));
    for (const std::string& line : visible_lines())
        out.add("line", printable(line));
    if (form_ == form::input)
        out.add("takes", letters_ ? "letters" : "digits");
    // Lists every item, also those scrolled out of view.
    for (std::size_t item = 1; form_ == form::menu && item < lines_.size(); ++item)
        out.add("item", printable(lines_[item]));
    for (const std::string_view symbol : symbols_)
        out.add("icon", symbol);
}

} // namespace pvx::sim
