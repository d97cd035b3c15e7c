// What the softphones that are driven through their consoles share: commands written to a FIFO that
// is their standard input, what they print awaited in order, a tone to speak, and a recording of
// what they hear.
#pragma once

#include "common/descriptor.h"
#include "tests/system/support/gateway_standin.h"
#include "tests/system/support/process.h"

#include <gtest/gtest.h>

namespace pvx::test {

/// A softphone driven through its console, as a person at its keyboard: a line is typed once the
/// prompt shows, and what it prints is awaited in order. Its standard input is the FIFO "/input" in
/// the root, which the test holds open both ways, so that the input never ends while the test
/// lives.
class softphone_console {
public:
    /// The program runs in the root; `prompt` is what it shows when it is ready for a line.
    softphone_console(const temp_root& root, const arguments& program, arguments environment,
                      std::string_view name, std::string_view prompt);

    /// Waits for the next prompt, then types the line.
    void command(std::string_view line);

    /// Waits for a text that it prints after the last one awaited, and moves past it.
    [[nodiscard]] ::testing::AssertionResult await_output(std::string_view part);

    /// What it has printed since the last text awaited.
    std::string unread() const;

private:
    [[nodiscard]] ::testing::AssertionResult await_after(std::size_t& from, std::string_view part,
                                                         std::string_view what);

    std::string name_;
    std::string prompt_;
    unique_fd input_;
    process process_;
    std::size_t awaited_ = 0;
    std::size_t prompted_ = 0;
};

/// A sine tone, as 16-bit little-endian samples at the telephone's rate.
std::string tone_samples(int frequency, int seconds);

/// Waits until the last of what the WAV file has recorded holds just these tones.
[[nodiscard]] ::testing::AssertionResult
recording_holds(const std::string& file, const tones& expected, std::string_view name);

/// Each hears the other. A softphone's recording stands still while nothing arrives, so a new tone
/// of ours is what shows that our voice came back.
[[nodiscard]] ::testing::AssertionResult voice_both_ways(const gateway_probe& ours, int our_tone,
                                                         const std::string& their_recording,
                                                         int their_tone, std::string_view name);

} // namespace pvx::test
