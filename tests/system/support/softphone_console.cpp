#include "tests/system/support/softphone_console.h"

#include "common/bytes.h"
#include "common/format.h"

#include <cmath>
#include <fcntl.h>
#include <numbers>
#include <sys/stat.h>

namespace pvx::test {
namespace {

constexpr int voice_rate = 8000;
constexpr double voice_amplitude = 8000;

} // namespace

unique_fd open_console_input(const temp_root& root)
{
    const std::string path = root.path("/input");
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return unique_fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
}

void console_command(int input, std::string_view line)
{
    EXPECT_TRUE(write_all(input, as_bytes(format("%s\n", line)))) << line;
}

::testing::AssertionResult await_console_output(const process& console, std::size_t& awaited,
                                                std::string_view part, std::string_view name)
{
    std::size_t at = std::string::npos;
    if (wait_until(
            [&] { return (at = console.output().find(part, awaited)) != std::string::npos; })) {
        awaited = at + part.size();
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << name << " did not print \"" << part << "\" after\n"
                                         << console.output().substr(awaited);
}

std::string tone_samples(int frequency, int seconds)
{
    byte_writer out;
    for (int at = 0; at < voice_rate * seconds; ++at) {
        const double phase = 2 * std::numbers::pi * frequency * at / voice_rate;
        out.le16(static_cast<std::uint16_t>(std::lround(voice_amplitude * std::sin(phase))));
    }
    return std::string(as_text(out.view()));
}

::testing::AssertionResult recording_holds(const std::string& file, const tones& expected,
                                           std::string_view name)
{
    tones last;
    if (wait_until([&] { return (last = tones_in_wav(file, 400ms)) == expected; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " hears " << ::testing::PrintToString(last);
}

::testing::AssertionResult voice_both_ways(const gateway_probe& ours, int our_tone,
                                           const std::string& their_recording, int their_tone,
                                           std::string_view name)
{
    ours.speak(our_tone);
    const ::testing::AssertionResult heard = ours.hears({their_tone});
    return heard ? recording_holds(their_recording, {our_tone}, name) : heard;
}

} // namespace pvx::test
