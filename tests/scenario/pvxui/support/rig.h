// The whole of pvxui in this process, on the stepped clock, between a scripted call control,
// display, web server and devices. It needs no running test, and one rig can follow another.
#pragma once

#include "phone/pvxui.h"
#include "tests/scenario/pvxui/support/scripted_call_control.h"
#include "tests/support/scripted_devices.h"
#include "tests/support/scripted_display.h"
#include "tests/support/scripted_web_server.h"
#include "tests/support/stepped_clock.h"
#include "tests/support/temp_root.h"

namespace pvx::test {

class pvxui_rig {
public:
    /// Lines of the store, as in "LCD=3".
    using settings = std::vector<std::string>;

    explicit pvxui_rig(sound_hardware sound = sound_hardware::dsp);

    /// Runs start-up and nothing more, in place of any program that ran before. The store holds
    /// ENDPOINT_TYPE=SIP and then these settings.
    bool launch(const settings& extra = {});

    /// Launches the phone and tells it that it is registered. What the neighbours have recorded
    /// until then is cleared.
    void start(const settings& extra = {});

    void stop();

    // Each of these returns when the phone has dealt with it.

    /// Messages from call control, each with its NUL in a datagram of its own.
    void tell(std::initializer_list<std::string_view> messages);
    void write_to_pipe(std::string_view text);
    void press(std::string_view keys);
    void press(char key) { press({&key, 1}); }
    void enter(std::string_view text);
    void lift_handset();
    void put_handset_down();

    // The usual beginnings of a test. They leave the messages to call control cleared.

    /// Lifts the handset, and call control asks for a number.
    void start_dialling();

    /// Answers a call from Bob at 200 on the handset.
    void connect_call();

    /// Call control ends whatever goes on, and the handset is put down.
    void end_call();

    /// The messages to call control since the last call.
    std::vector<std::string> sent() { return control.take_messages(); }

    /// The value that would survive a power failure.
    std::optional<std::string> saved(std::string_view key) const;

    // The inside, for what does not show outside.

    bool running() const { return running_; }
    ui::pvxui& phone() { return *phone_; }

    /// Ends any call and then the program, and describes what either has left behind.
    std::vector<std::string> wind_down();

    temp_root root;
    stepped_clock clock;
    scripted_call_control control;
    scripted_display display;
    scripted_web_server web;
    scripted_devices devices;

private:
    bool running_ = false;
    std::unique_ptr<ui::pvxui> phone_;
};

} // namespace pvx::test
