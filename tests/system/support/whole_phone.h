// A whole phone (pvxsim, pvxui and dolcan) as its user knows it. Needs a private_network.
//
//     exchange server;                       // or kamailio
//     whole_phone alice("101"), bob("102", {.settings = {{"LCD", "3"}}});
//     alice.dial("102");
//     ASSERT_TRUE(bob.rings());
//     bob.lift();
//     EXPECT_TRUE(talk(alice, bob));
//
// Whatever gives an AssertionResult waits for its condition, and explains a failure with the
// phone's state. A failed test shows the end of every log.
//
// With PVX_TEST_COMMAND_PREFIX="qemu-arm FOLDER/" in the environment, the phones run the dolcan and
// pvxui of that folder.
#pragma once

#include "sim/board/layout.h"
#include "sim/web/records.h"
#include "tests/system/support/gateway_standin.h"
#include "tests/system/support/kamailio.h"

namespace pvx::test {

/// The registrar and proxy of ./run, at kamailio's address.
class exchange {
public:
    exchange();

private:
    temp_root root_{temp_root::use::for_other_processes};
    process process_;
};

struct whole_phone_options {
    std::string name;
    sim::setting_list settings;               // of the store, over those of the account
    arguments options;                        // of `pvxsim phone`: --codec, --dolcan, -- ...
    std::map<std::string, std::string> files; // by their paths on the board
    bool await_registration = true;
};

class whole_phone {
public:
    using result = ::testing::AssertionResult;

    /// Has an account at 127.0.0.1:5060 with kamailio's password, and returns once it is
    /// registered. Files beneath /var/www are served as pages.
    explicit whole_phone(const std::string& number, const whole_phone_options& options = {});

    /// A sanitizer's report in any log fails the test.
    ~whole_phone();

    const temp_root& root() const { return root_; }

    /// Of SIP (UDP), and of the web server (TCP).
    std::uint16_t port() const { return port_; }

    // Hands.

    void lift() const;

    /// Puts the handset down, and waits until lifting it is no longer a flash.
    void hang_up() const;

    /// Runs of "0123456789*#" and names, separated by blanks: enter, esc, cancel, up, down, left,
    /// right, menu, phonebook, speaker, headset, mute, hold, transfer, conf, flash, redial,
    /// forward, message, voicemail.
    void press(std::string_view keys) const;

    /// Letters, into a field that takes them.
    void type(std::string_view text) const;

    /// Lifts the handset if it is down, waits for the number field, and presses the keys and Enter.
    void dial(std::string_view number) const;

    /// Waits for a menu with an item that contains the text, and chooses that.
    void choose(std::string_view item) const;

    // Eyes and ears.

    /// The lines of the display, each with a line feed.
    std::string screen() const;
    result shows(std::string_view text) const;

    /// Ready for a call: registered, with the idle screen, silent, and with no gateway session.
    result is_idle() const;

    /// "dial", "ring-back", "busy", "indication", or "" for none.
    result plays_tone(std::string_view name) const { return board_says("tone", name); }
    result rings() const { return board_says("playing", "alarm"); }

    /// "network", "hold", "speaker", "in-use" or "backlight"; one that blinks counts.
    result lights(std::string_view led) const { return board_says("led", led); }

    /// Microphone and earpiece, sessions and received digits.
    const gateway_probe& gateway() const { return gateway_; }

    /// "missed_call", "call_in" or "call_out", the newest first.
    std::vector<sim::call_record> calls(std::string_view list) const;
    result lists_call(std::string_view list, std::string_view number) const;

    /// Everything that the devices and the display report, after a command if one is given.
    sim::report board(std::string_view command = {}) const { return ask("board", command); }
    sim::report display(std::string_view command = {}) const { return ask("display", command); }
    result board_says(std::string_view name, std::string_view value) const;

    /// The value in the store.
    std::string setting(std::string_view key) const;

    // The parts: "gateway", "display", "web", "pvxui" and "dolcan". One that ends is started again
    // at once, unless board("stop PART") keeps it down until board("start PART").

    /// Waits until the part runs. The test ends here when it does not.
    pid_t pid(std::string_view part) const;
    int starts(std::string_view part) const;
    std::string log(std::string_view part) const;

    /// The board's own process, whose children the parts are.
    process& supervisor() { return *board_; }

    result comes_to(const std::function<bool()>& condition) const;

private:
    sim::report ask(std::string_view name, std::string_view command) const;

    temp_root root_{temp_root::use::for_other_processes};
    gateway_probe gateway_{root_};
    std::string number_;
    std::uint16_t port_;
    std::optional<process> board_;
};

/// Each speaks a tone of its own, and hears the other's and nothing else.
::testing::AssertionResult talk(const whole_phone& one, const whole_phone& other);

} // namespace pvx::test
