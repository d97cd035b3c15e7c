// baresip as the user "alice" on 127.0.0.1:5070, registered with kamailio. It answers by itself,
// sends a tone of 440 Hz and records what it hears. Needs a private_network.
#pragma once

#include "common/descriptor.h"
#include "tests/system/support/process.h"

namespace pvx::test {

class baresip {
public:
    static constexpr int tone_hz = 440;

    /// Returns once the user is registered.
    explicit baresip(std::string_view user = "alice");

    /// "dial", "hangup", "hold", "resume", "transfer" and the other commands of its menu.
    void command(std::string_view name, std::string_view parameter = "");

    /// Waits for the next event of this type, such as "CALL_ESTABLISHED" or "CALL_CLOSED".
    [[nodiscard]] ::testing::AssertionResult await_event(std::string_view type);

    /// The WAV file of what it has heard in its latest call; empty before there is one.
    std::string recording() const;

private:
    temp_root root_{temp_root::use::for_other_processes};
    process process_;
    unique_fd control_;
    std::string unread_;
};

} // namespace pvx::test
