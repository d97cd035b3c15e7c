// The display and keypad server, played by the test. It stacks one screen for each connection, the
// newest on top, and sends keys to the top one. Call serve() from stepped_clock::neighbours.
#pragma once

#include "common/socket.h"

#include <set>

namespace pvx::test {

class scripted_display {
public:
    /// What one connection has drawn. A frame is written as its type letter, a blank and its
    /// payload.
    struct screen {
        char kind = 0;       // 'T' text; 'M', 'R', 'B' menus; 'I', 'P' inputs; 0 before any
        std::string text;    // the payload of that frame
        std::string charset; // of an input
        int preset_length = 0;
        std::vector<std::string> frames;
    };

    /// Listens at /tmp/uisvr.0 beneath PVX_ROOT.
    scripted_display() { start(); }

    /// Accepts and reads whatever is waiting.
    void serve();

    /// The server dies, and comes back knowing nothing.
    void stop();
    void start();

    /// While set, serve() accepts connections but reads nothing.
    bool stalled = false;

    std::size_t connections() const { return connections_.size(); }

    /// The top screen, or one further down; an empty one where there is none.
    const screen& top(std::size_t depth = 0) const;
    const std::string& text() const { return top().text; }

    /// The frames of all connections since the last call, as in "T Hello" or "S DTMF".
    std::vector<std::string> take_frames() { return std::exchange(frames_, {}); }

    bool icon_on(const std::string& icon) const { return icons_.contains(icon); }

    // To the top screen. The program sees them when the loop next turns.

    void key(char code) { send('K', {&code, 1}); }
    void keys(std::string_view codes);
    void choose(int line) { send('C', std::to_string(line)); }
    void enter(std::string_view input) { send('I', input); }
    void send(char type, std::string_view payload);
    void send_raw(std::string_view stream);

private:
    struct connection {
        unique_fd socket;
        std::string received;
        screen shown;
    };

    void read_frames(connection& from);
    void draw(screen& shown, char type, const std::string& payload);

    unique_fd listener_;
    std::vector<connection> connections_;
    std::vector<std::string> frames_;
    std::set<std::string> icons_;
};

/// The codes of the keys that are not digits.
namespace key {
constexpr char enter = 'S', enter_up = 'A', escape = 'B', cancel = 'C', mute = 'E', forward = 'F',
               headset = 'H', menu = 'M', phone_book = 'P', speaker = 'R', conference = 'c',
               up = 'u', down = 'd', left = 'l', right = 'r', flash = 'f', hold = 'h', redial = 'i',
               message = 's', transfer = 't', voice_mail = 'v';
}

} // namespace pvx::test
