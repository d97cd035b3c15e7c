// What the softphones that are driven through their consoles share: commands written to a FIFO that
// is their standard input, what they print awaited in order, a tone to speak, and a recording of
// what they hear.
#pragma once

#include "common/descriptor.h"
#include "tests/system/support/gateway_standin.h"
#include "tests/system/support/process.h"

#include <gtest/gtest.h>

namespace pvx::test {

/// Makes the FIFO "/input" in the root and holds it open both ways, so that opening never blocks
/// and the console's input never ends while the test lives.
unique_fd open_console_input(const temp_root& root);

/// A line of the console.
void console_command(int input, std::string_view line);

/// Waits for a text that the console prints after `awaited`, and moves `awaited` past it.
[[nodiscard]] ::testing::AssertionResult await_console_output(const process& console,
                                                              std::size_t& awaited,
                                                              std::string_view part,
                                                              std::string_view name);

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
