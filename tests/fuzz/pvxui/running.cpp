// The doors into a running pvxui: call control's messages, the display server's frames, and the web
// server's answers and pages.
#include "tests/fuzz/door.h"
#include "tests/fuzz/script.h"
#include "tests/scenario/pvxui/support/rig.h"

#include <clocale>

namespace pvx::test {
namespace {

const option_table pvxui_settings{
    {'1', {"LCD=1"}},
    {'3', {"LCD=3"}},
    {'4', {"MODEL=RX4400"}},
    {'6', {"MODEL=6307"}},
    {'a', {"AUTO_DIAL_DISABLE=1"}},
    {'d', {"DIAL_PLAN=9x.:-9|1xx:|[2-4]xxx:+0"}},
    {'e', {"USEPPPOE=1"}},
    {'f', {"F1_KEY_REDEFINE=1", "F1_KEY_REDEFINE_MODE=PREFIX", "F1_KEY_PREFIX_NUM=9"}},
    {'h', {"ENABLE_HOT_LINE=1", "HOT_LINE_NUMBER=200"}},
    {'i', {"INBAND_DTMF=1"}},
    {'n', {"ENABLE_DO_NOT_DISTURB=1"}},
    {'p', {"POUND_KEY_AS_DIGIT=1"}},
    {'u', {"USER_CMD_ENABLE=1"}},
    {'v', {"SIP_VOICE_MAIL=500", "MSG_LED_BLINK=1"}},
};

constexpr const char* main_menu = "/pages/pvxui/main.xml";

class stage : public pvxui_rig {
public:
    /// Starts the phone, plays the input, and sees that nothing outlives the program.
    void play(std::string_view input, const std::function<void(std::string_view)>& deliver)
    {
        std::setlocale(LC_ALL, "C");
        web.page(main_menu, "<p> <menu> <item href='a.xml'>A</item> </menu></p>");
        web.page("/pages/pvxui/a.xml", "<p> <edit id='n' OnInput='main.xml'>1</edit></p>");
        start(script_options(input, pvxui_settings));
        script_play(input, cues_, [&](std::string_view piece) {
            deliver(piece);
            clock.settle();
        });
        clock.advance(1s);
        stop();
        require(!ui::time_to_next_timer(), "a timer is left");
        require(ui::registered_sock_count() == 0, "a descriptor is left");
    }

private:
    std::function<void()> keys(std::string_view codes)
    {
        return [this, codes] { press(codes); };
    }

    std::function<void()> says(std::string_view messages)
    {
        return [this, messages] { tell({messages}); };
    }

    const cue_table cues_{
        // The user.
        {'l', [this] { lift_handset(); }},
        {'h', [this] { put_handset_down(); }},
        {'c', [this] { display.choose(1), clock.settle(); }},
        {'i', [this] { enter("200"); }},
        {'1', keys("1")},
        {'2', keys("2")},
        {'#', keys("#")},
        {'m', keys("M")},
        {'o', keys("S")},
        {'e', keys("B")},
        {'u', keys("u")},
        {'d', keys("d")},
        {'r', keys("r")},
        {'s', keys("R")},
        {'n', keys("*51")},
        {'w', keys("*54")},
        // Call control.
        {'D', says("dial\ndl")},
        {'R', says("ci(200,Bob)\nrg1")},
        {'C', says("ss\nCONNECTED\ncallstate 200,Bob,0")},
        {'E', says("ss\nidle\nCDR I 200 \"Bob\" 1 1")},
        {'U', says("UNPLUG")},
        // The display server, and time.
        {'X', [this] { display.stop(), display.start(), clock.advance(2s); }},
        {'.', [this] { clock.advance(1s); }},
        {':', [this] { clock.advance(16s); }},
    };
};

/// What begins with '|' comes through the pipe, and the rest as datagrams.
const door messages("messages", [](std::string_view input) {
    stage s;
    s.play(input, [&](std::string_view piece) {
        if (piece.starts_with('|'))
            s.write_to_pipe(piece.substr(1));
        else
            s.control.send(piece);
    });
});

/// What begins with '=' is a type letter and a payload, and is given its right length.
const door display("display", [](std::string_view input) {
    stage s;
    s.play(input, [&](std::string_view piece) {
        if (piece.size() >= 2 && piece.front() == '=')
            s.display.send(piece[1], piece.substr(2));
        else
            s.display.send_raw(piece);
    });
});

/// A piece is a digit that chooses a path, and what the server has there from now on.
void play_web_server(std::string_view input,
                     void (scripted_web_server::*put)(const std::string&, std::string_view))
{
    constexpr std::array paths{main_menu, "/pages/pvxui/a.xml", "/pages/pvxui/b.xml",
                               "/pvxui/calllist_add.xml", "/pages/last_reccall.txt"};
    stage s;
    s.play(input, [&](std::string_view piece) {
        byte_reader in(as_bytes(piece));
        const char* path = paths[in.u8() % 16 % paths.size()];
        (s.web.*put)(path, as_text(in.rest()));
    });
}

const door http("http", [](std::string_view input) {
    play_web_server(input, &scripted_web_server::answer);
});

const door page("page",
                [](std::string_view input) { play_web_server(input, &scripted_web_server::page); });

} // namespace
} // namespace pvx::test
