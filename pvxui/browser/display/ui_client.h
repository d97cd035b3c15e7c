// The client of the display and keypad server. Whoever owns a screen derives from ui_client; what
// the server reports becomes events of the owner's current state (ui_state.h).
//
// A client has up to three connections, its channels, which the server shows one above the other.
// They are opened and closed independently and share the one state, so nothing is saved or restored
// when the channel changes.
#pragma once

#include "browser/display/connection.h"

#include <span>

namespace pvx::ui {

enum class display_channel {
    main = 1,    // the idle screen, or a page
    call = 2,    // a call's screen
    overlay = 3, // the volume bar; written by ui_client_display2 alone
};

/// The character sets that the server knows for an input field.
constexpr std::string_view charset_dtmf = "DTMF";
constexpr std::string_view charset_alphabet = "ALPHABET";

struct ui_client {
    ui_client();
    ui_client(const ui_client&) = delete;
    ~ui_client();

    display_connection main_connection;
    display_connection call_connection;
    display_connection overlay_connection;

    std::string state_name;
    std::function<int(ui_client&, std::string_view event, std::string_view data)> state_table;
    timer state_timer;
    std::string timeout_event;
    std::string input_buffer; // the owner's; emptied with each new state

    /// The speaker key bounces, and belongs to the client that opened first wherever it is pressed.
    timer skfilter_timer;
};

/// Opens the main channel; false, and nothing is open, when the server cannot be reached.
bool ui_client_open(ui_client& client);

/// Closes every channel and leaves the state.
void ui_client_close(ui_client& client);

/// Closes the client and asks for the main menu through the phone's pipe.
void ui_client_close_show_mainmenu(ui_client& client);

/// The uppermost channel that is open.
display_channel current_channel(const ui_client& client);

/// Goes to a channel; false when there was nothing to do. A new call screen ends the overlay;
/// going back to the main screen closes the call's and leaves the overlay to close_channel. While
/// the server is away the change holds, and shows when it is back.
bool change_channel(ui_client& client, display_channel channel);

/// Closes the overlay or the call's screen, which uncovers whatever lies beneath it.
void close_channel(ui_client& client, display_channel channel);

// Drawing, on the call's screen while that is open and else on the main one. The result is false
// when the text is too long for a frame or the server is away.

bool ui_client_display(ui_client& client, std::string_view text);

/// On the overlay.
bool ui_client_display2(ui_client& client, std::string_view text);

/// The title, then the items; each line is translated.
using menu_lines = std::span<const std::string>;

bool ui_client_menu(ui_client& client, menu_lines lines);
bool ui_client_record_menu(ui_client& client, menu_lines lines);
bool ui_client_pbook_menu(ui_client& client, menu_lines lines);

/// An untranslated menu, with the cursor on the given item when that is above 0.
bool ui_client_menu_canlocate(ui_client& client, menu_lines lines, int cursor);

/// The last `length` characters of the prompt are already in the field.
bool ui_client_input(ui_client& client, std::string_view prompt, std::string_view charset,
                     std::size_t length);
bool ui_client_input_password(ui_client& client, std::string_view prompt, std::string_view charset,
                              std::size_t length);

bool ui_client_show_icon_on(ui_client& client, std::string_view icon);
bool ui_client_show_icon_off(ui_client& client, std::string_view icon);
bool ui_client_set_lcd_contrast(ui_client& client, std::string_view level);
bool ui_client_set_daytime_type(ui_client& client, int type);
bool ui_client_display_bmp_photo(ui_client& client, int number);
bool ui_client_cal_text_len(ui_client& client, std::string_view text);

} // namespace pvx::ui
