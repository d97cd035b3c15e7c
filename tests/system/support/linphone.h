// linphone's console as a user with a SIP port of its own, registered with kamailio. It speaks a
// tone, records what it hears, and obeys the commands of its console. Needs a private_network, to
// which it adds an address and a default route on loopback.
//
//     linphone lin("300");
//     lin.command("call sip:101@127.0.0.1");
//     ASSERT_TRUE(lin.await_output("connected."));
#pragma once

#include "tests/system/support/softphone_console.h"

namespace pvx::test {

/// How it protects its voice. With SRTP it puts its keys in a=crypto lines; when that is not
/// mandatory it also takes a call in plain RTP.
enum class media_encryption { none, srtp, srtp_mandatory };

class linphone {
public:
    static constexpr int tone_hz = 1300;

    /// Returns once the user is registered.
    explicit linphone(std::string_view user = "300", std::uint16_t sip_port = 5080,
                      media_encryption encryption = media_encryption::none);

    /// A line of its console: "call sip:N@HOST", "answer", "terminate", "pause", "resume",
    /// "transfer sip:N@HOST", or a key to send, such as "5".
    void command(std::string_view line);

    /// Waits for a text that it prints after the last one awaited, such as "connected." or
    /// "Receiving tone 5".
    [[nodiscard]] ::testing::AssertionResult await_output(std::string_view part);

    /// The WAV file of what it hears in the present call, whose header it writes when that ends.
    std::string recording() const { return root_.path("/heard.wav"); }

private:
    bool is_registered();

    temp_root root_{temp_root::use::for_other_processes};
    softphone_console console_;
};

} // namespace pvx::test
