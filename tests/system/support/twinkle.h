// twinkle's console as a user with a SIP port of its own, registered with kamailio. It speaks a
// tone, records what it hears, and obeys the commands of its console. Needs a private_network.
//
//     twinkle twk("300");
//     twk.command("call 101");
//     ASSERT_TRUE(twk.await_output("far end answered call"));
#pragma once

#include "tests/system/support/softphone_console.h"

namespace pvx::test {

class twinkle {
public:
    static constexpr int tone_hz = 1200;

    /// How it asks the far end to stop sending: with a=sendonly, or with the null address.
    enum class hold_style { rfc3264, rfc2543 };

    /// Returns once the user is registered.
    explicit twinkle(std::string_view user = "300", hold_style hold = hold_style::rfc3264,
                     std::uint16_t sip_port = 5090);

    /// A failed test shows the end of its own log, where the SIP messages are.
    ~twinkle();

    /// A line of its console: "call N", "answer", "bye", "hold", "retrieve", "transfer N",
    /// "dtmf KEYS".
    void command(std::string_view line);

    /// Waits for a text that it prints after the last one awaited.
    [[nodiscard]] ::testing::AssertionResult await_output(std::string_view part);

    /// The WAV file of what it hears, whose length it writes only when the call ends.
    std::string recording() const { return root_.path("/heard.wav"); }

private:
    temp_root root_{temp_root::use::for_other_processes};
    softphone_console console_;
};

} // namespace pvx::test
