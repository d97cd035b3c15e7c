/*
 * Draws phones with curses and turns typed keys into commands for them. A timer runs one turn
 * every 60 ms: it takes at most one key, hands it to the current phone, and redraws the screen
 * from fresh reports of each phone's board, display and gateway. Nothing about a phone is stored
 * here but which one has the keyboard. A scoped_root picks the phone that questions and commands
 * reach, so one has to be in force before look_at or press is used.
 */
#include "sim/desk/face.h"

#include "common/format.h"
#include "sim/base/control.h"
#include "sim/base/root.h"

#include <algorithm>
#include <clocale>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace pvx::sim {
namespace {

// Two phones of 38 and a gap of 2 between them make 78.
constexpr int needed_columns = 78;
// The phones take rows 0 to 14, the hint 15 and the legend 17 to 20, which leaves one row spare.
constexpr int needed_rows = 22;
constexpr int phone_width = 38;
constexpr int phone_height = 15;
constexpr int lcd_width = 30;
constexpr int lcd_height = 5;
constexpr int escape_key = 27;

// Also the shortest time between two keys: the phone needs a moment after the first digit.
constexpr auto refresh_time = 60ms;

constexpr std::array legend{
    "Space handset    Tab other phone    0-9 * # keypad    Enter dial, choose",
    "Arrows lists, volume    Esc back    Backspace delete    q quit",
    "m menu   p phone book   r redial   s speaker   x mute   v voice mail",
    "h hold   t transfer   c conference   f flash   w forward   g message",
};

// Terminals differ in what Backspace sends, hence its three entries. The names are those that the
// display's press command knows.
const std::map<int, const char*> key_names{
    {'\n', "enter"},    {KEY_ENTER, "enter"}, {escape_key, "esc"}, {KEY_BACKSPACE, "cancel"},
    {'\b', "cancel"},   {127, "cancel"},      {KEY_UP, "up"},      {KEY_DOWN, "down"},
    {KEY_LEFT, "left"}, {KEY_RIGHT, "right"}, {'m', "menu"},       {'p', "phonebook"},
    {'r', "redial"},    {'s', "speaker"},     {'x', "mute"},       {'v', "voicemail"},
    {'h', "hold"},      {'t', "transfer"},    {'c', "conf"},       {'f', "flash"},
    {'w', "forward"},   {'g', "message"},
};

using window = std::unique_ptr<WINDOW, int (*)(WINDOW*)>;

// The part shares its parent's cells and must be deleted first; locals declared in the order of
// nesting see to that, as they are destroyed in reverse.
window part_of(WINDOW* parent, int height, int width, int row, int column)
{
    return {::derwin(parent, height, width, row, column), ::delwin};
}

/// Writes within one row of the window.
void put(WINDOW* on, int row, int column, const std::string& text, attr_t style = A_NORMAL)
{
    // A window one row high cuts off text that is too long, where stdscr would wrap it onto the
    // next row. The style ends with this window too.
    const window line = part_of(on, 1, ::getmaxx(on) - column, row, column);
    ::wattr_on(line.get(), style, nullptr);
    ::waddstr(line.get(), text.c_str());
}

bool has(const std::vector<std::string>& names, std::string_view name)
{
    return std::ranges::find(names, name) != names.end();
}

std::string too_small(int width, int height)
{
    return format("The terminal is %d by %d characters, and the phones need %d by %d.", width,
                  height, needed_columns, needed_rows);
}

report look_at(std::string_view part)
{
    // No answer counts as an empty report, so a phone that is still starting is drawn with blanks.
    return ask(part, "", refresh_time).value_or(report());
}

/// Bells and service bars are levels; all other icons are shown by name.
std::string icon_row(const report& board, const report& display)
{
    std::vector<std::string> icons = board.all("icon");
    std::ranges::copy(display.all("icon"), std::back_inserter(icons));
    std::string row;
    for (const std::string_view level : {"service", "bell"}) {
        // Erasing while counting keeps these icons out of the loop below. Three icons that start
        // with "bell" become "bell|||".
        const auto bars = std::erase_if(icons, [&](auto& icon) { return icon.starts_with(level); });
        if (bars > 0)
            row += format("%s%s ", level == "bell" ? "bell" : "net", std::string(bars, '|'));
    }
    for (const std::string& icon : icons)
        row += icon + " ";
    return row;
}

std::string sound_row(const report& board)
{
    // An alarm hides any other sound, and a sound that is playing hides the tone.
    if (board["playing"].starts_with("alarm"))
        return "RINGING";
    if (!board["playing"].empty())
        return board["playing"];
    return board["tone"].empty() ? "-" : board["tone"] + " tone";
}

std::string voice_row(const report& board, const report& gateway)
{
    // Each entry is the mode, the codec and both addresses, as the gateway's state writes them.
    // Only the first channel that is not off is shown; for mode "on" the board's output stands in
    // place of the mode.
    for (const std::string& channel : gateway.all("channel"))
        if (const auto facts = words(channel); facts.at(0) != "off")
            return format("%s, %s%s", facts[0] == "on" ? board["output"] : facts[0], facts.at(1),
                          board["muted"] == "1" ? ", muted" : "");
    return "-";
}

void draw_lcd(WINDOW* phone, const report& board, const report& display)
{
    const window bezel = part_of(phone, lcd_height + 3, lcd_width + 4, 1, 2);
    ::box(bezel.get(), 0, 0);
    const window glass = part_of(bezel.get(), lcd_height + 1, lcd_width, 1, 2);
    put(glass.get(), 0, 0, icon_row(board, display), A_DIM);

    std::vector<std::string> shown = display.all("line");
    // The underscore marks the cursor; an input form has to report at least one line for it.
    if (display["form"] == "input")
        shown.back() += '_';
    if (const auto stopped = board.all("stopped"); shown.empty())
        shown = {"", stopped.empty() ? "(starting)" : format("(starting %s)", stopped.front())};
    for (int row = 0; row < std::min<int>(lcd_height, static_cast<int>(shown.size())); ++row)
        put(glass.get(), row + 1, 0, shown[row], A_BOLD);
}

void draw_phone(const shown_phone& phone, int column, bool has_keys)
{
    const scoped_root scope(phone.root);
    const report board = look_at("board");
    const window body = part_of(stdscr, phone_height, phone_width, 0, column);
    // Leaves out the bottom and right borders but not the top one, where the label goes.
    const window inside = part_of(body.get(), phone_height - 1, phone_width - 1, 0, 0);
    ::box(body.get(), 0, 0);
    put(inside.get(), 0, 2, format(" %s%s ", phone.label, has_keys ? " (keyboard)" : ""),
        has_keys ? A_REVERSE : A_NORMAL);
    draw_lcd(inside.get(), board, look_at("display"));

    int at = 3;
    for (const std::string_view led : {"network", "hold", "speaker", "in-use"}) {
        const bool lit = has(board.all("led"), led);
        put(inside.get(), 9, at, format("%s%s", lit ? "*" : ".", led), lit ? A_REVERSE : A_DIM);
        // Name, mark and two blanks: the columns come to 3, 13, 20 and 30, and "in-use" ends in
        // 36, the last one inside.
        at += static_cast<int>(led.size()) + 3;
    }
    put(inside.get(), 11, 3, "handset  " + board["hook"]);
    put(inside.get(), 12, 3, "sound    " + sound_row(board));
    put(inside.get(), 13, 3, "voice    " + voice_row(board, look_at("gateway")));
}

void draw(const std::vector<shown_phone>& phones, std::size_t current, std::string_view hint)
{
    ::erase();
    // Checked at each drawing, because the terminal can shrink after terminal_problem has passed
    // it.
    if (COLS < needed_columns || LINES < needed_rows) {
        ::addstr(too_small(COLS, LINES).c_str());
    } else {
        for (std::size_t at = 0; at < phones.size(); ++at)
            draw_phone(phones[at], static_cast<int>(at) * (phone_width + 2), at == current);
        int row = phone_height;
        put(stdscr, row++, 1, std::string(hint));
        for (const char* line : legend)
            put(stdscr, ++row, 1, line, A_DIM);
    }
    ::refresh();
}

/// Hands a key to the phone beneath PVX_ROOT; false for the one that quits.
bool press(int key)
{
    // Curses numbers its special keys from above 0xFF, so they are never taken for text.
    const bool is_text = key >= ' ' && key <= 0xFF && key != 127;
    // Comes first so that q, blanks and other command letters can be typed into a field that takes
    // letters. Digits stay keys even there. The quotes keep a blank from being lost.
    if (is_text && !is_digit(static_cast<char>(key)) && look_at("display")["takes"] == "letters")
        tell("display", format("type \"%c\"", key));
    else if (key == 'q')
        return false;
    else if (key == ' ')
        tell("board", look_at("board")["hook"] == "lifted" ? "hook down" : "hook lifted");
    else if (key_names.contains(key))
        tell("display", format("press %s", key_names.at(key)));
    else if (is_text)
        tell("display", format("press %c", key));
    return true;
}

} // namespace

// Belongs before show_phones, as initscr ends the whole program when it cannot start the terminal.
std::optional<std::string> terminal_problem()
{
    winsize size{};
    if (!::isatty(STDIN_FILENO) || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return "The phones need a terminal to show themselves on.";
    if (size.ws_col < needed_columns || size.ws_row < needed_rows)
        return too_small(size.ws_col, size.ws_row);

    // Given a place for its error code, setupterm returns instead of ending the program.
    int found = 0;
    if (::setupterm(nullptr, STDOUT_FILENO, &found) != OK || !::tigetstr("cup"))
        return "The terminal that TERM names is unknown here or cannot move its cursor.";
    ::del_curterm(cur_term);
    return std::nullopt;
}

void show_phones(event_loop& loop, const std::vector<shown_phone>& phones, std::string_view hint)
{
    // Must come before initscr for curses to handle characters beyond ASCII. Further down, nodelay
    // lets getch return at once, so that waiting for a key cannot hold up the loop, and the short
    // escape delay makes a lone Esc act quickly.
    std::setlocale(LC_CTYPE, "");
    ::initscr();
    ::cbreak();
    ::noecho();
    ::curs_set(0);
    ::keypad(stdscr, true);
    ::nodelay(stdscr, true);
    ::set_escdelay(25);

    std::size_t current = 0;
    // A named std::function, since each turn schedules the next. It refers to locals of this
    // function, which live until run has returned.
    std::function<void()> turn = [&] {
        if (const int key = ::getch(); key == '\t') {
            // One phone alone stays current, as 1 % 1 is 0. The list must not be empty.
            current = (current + 1) % phones.size();
        } else if (key != ERR) {
            const scoped_root scope(phones[current].root);
            if (!press(key))
                loop.quit();
        }
        draw(phones, current, hint);
        loop.after(refresh_time, turn);
    };
    turn();
    loop.run();
    ::endwin();
}

} // namespace pvx::sim
