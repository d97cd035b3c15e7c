// What a client sends to the display server, and what of it is kept for a redraw.
#include "browser/display/translate.h"
#include "browser/display/ui_client.h"

namespace pvx::ui {
namespace {

constexpr std::size_t max_number_length = 4;
constexpr std::size_t max_measured_text_length = 511;

display_connection& screen_of(ui_client& client)
{
    return client.call_connection.is_open() ? client.call_connection : client.main_connection;
}

bool draw(display_connection& screen, std::string_view part, std::span<const display_frame> frames)
{
    std::string stream;
    for (const display_frame& frame : frames) {
        const auto packed = ui_client_pack(frame);
        if (!packed)
            return false;
        stream += *packed;
    }
    screen.remember(part, stream);
    return screen.send(stream);
}

bool draw(display_connection& screen, std::string_view part, const display_frame& frame)
{
    return draw(screen, part, {&frame, 1});
}

/// A text display has one line for letters and one for digits, and a text names its line.
bool draw_text(display_connection& screen, std::string_view text)
{
    std::string_view part = "text";
    for (std::string_view line : {"ALPHABET:", "DTMF:"}) {
        if (text.starts_with(line))
            part = line;
    }
    return draw(screen, part, {'T', std::string(text)});
}

/// Icons and settings outlast the screen from which they were sent.
bool send_setting(ui_client& client, std::string_view name, const display_frame& frame)
{
    const auto packed = ui_client_pack(frame);
    if (!packed)
        return false;
    client.main_connection.remember(name, *packed);
    return screen_of(client).send(*packed);
}

std::string join_lines(menu_lines lines, bool translated)
{
    std::string text;
    for (const std::string& line : lines) {
        if (&line != lines.data())
            text += '\n';
        text += translated ? translate(line) : line;
    }
    return text;
}

bool draw_menu(ui_client& client, char type, menu_lines lines)
{
    return draw(screen_of(client), "menu", {type, join_lines(lines, true)});
}

bool draw_input(ui_client& client, char type, std::string_view prompt, std::string_view charset,
                std::size_t length)
{
    std::vector<display_frame> frames{{type, std::string(prompt)}};
    if (charset == charset_dtmf || charset == charset_alphabet)
        frames.push_back({'S', std::string(charset)});
    if (length > 0)
        frames.push_back({'L', std::to_string(length)});
    return draw(screen_of(client), "input", frames);
}

std::string short_number(int number)
{
    return std::to_string(number).substr(0, max_number_length);
}

} // namespace

bool ui_client_display(ui_client& client, std::string_view text)
{
    return draw_text(screen_of(client), text);
}

bool ui_client_display2(ui_client& client, std::string_view text)
{
    return draw_text(client.overlay_connection, text);
}

bool ui_client_menu(ui_client& client, menu_lines lines)
{
    return draw_menu(client, 'M', lines);
}

bool ui_client_record_menu(ui_client& client, menu_lines lines)
{
    return draw_menu(client, 'R', lines);
}

bool ui_client_pbook_menu(ui_client& client, menu_lines lines)
{
    return draw_menu(client, 'B', lines);
}

bool ui_client_menu_canlocate(ui_client& client, menu_lines lines, int cursor)
{
    std::vector<display_frame> frames{{'M', join_lines(lines, false)}};
    if (cursor > 0)
        frames.push_back({'p', format("%x", cursor)});
    return draw(screen_of(client), "menu", frames);
}

bool ui_client_input(ui_client& client, std::string_view prompt, std::string_view charset,
                     std::size_t length)
{
    return draw_input(client, 'I', prompt, charset, length);
}

bool ui_client_input_password(ui_client& client, std::string_view prompt, std::string_view charset,
                              std::size_t length)
{
    return draw_input(client, 'P', prompt, charset, length);
}

bool ui_client_show_icon_on(ui_client& client, std::string_view icon)
{
    return send_setting(client, format("icon %s", icon), {'N', std::string(icon)});
}

bool ui_client_show_icon_off(ui_client& client, std::string_view icon)
{
    return send_setting(client, format("icon %s", icon), {'F', std::string(icon)});
}

bool ui_client_set_lcd_contrast(ui_client& client, std::string_view level)
{
    return send_setting(client, "contrast", {'l', std::string(level)});
}

bool ui_client_set_daytime_type(ui_client& client, int type)
{
    return send_setting(client, "daytime", {'r', short_number(type)});
}

bool ui_client_display_bmp_photo(ui_client& client, int number)
{
    return draw(screen_of(client), "picture", {'B', short_number(number)});
}

bool ui_client_cal_text_len(ui_client& client, std::string_view text)
{
    const auto packed =
        ui_client_pack({'l', std::string(text.substr(0, max_measured_text_length))});
    return packed && screen_of(client).send(*packed);
}

} // namespace pvx::ui
