/*
 * Types lines into a program's FIFO and looks for its replies in its growing output. Two positions
 * in that output advance independently, one past the prompt that the last command used and one
 * past the text last awaited, so waiting for a prompt does not skip text that the test has yet to
 * await. The free functions deal with voice: they make a tone, and check what each side hears.
 */
#include "tests/system/support/softphone_console.h"

#include "common/bytes.h"
#include "common/format.h"

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <numbers>
#include <sys/stat.h>

namespace pvx::test {
namespace {

constexpr int voice_rate = 8000;
constexpr double voice_amplitude = 8000;

unique_fd open_input(const temp_root& root)
{
    const std::string path = root.path("/input");
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Opened for writing alone, a FIFO without a reader would refuse with ENXIO. Being a reader as
    // well also spares the test a SIGPIPE when the program has ended.
    return unique_fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
}

arguments reading_input(const arguments& program)
{
    // The second "sh" is $0, so "$@" is the program with its arguments. exec gives it the shell's
    // pid, so signals reach it directly; "input" is found because the process starts in the root's
    // folder.
    arguments command{"sh", "-c", R"(exec "$@" <input)", "sh"};
    command.insert(command.end(), program.begin(), program.end());
    return command;
}

} // namespace

// input_ is declared before process_, so the FIFO exists before the shell opens it.
softphone_console::softphone_console(const temp_root& root, const arguments& program,
                                     arguments environment, std::string_view name,
                                     std::string_view prompt)
    : name_(name), prompt_(prompt), input_(open_input(root)),
      process_(root, reading_input(program), std::move(environment))
{
}

void softphone_console::command(std::string_view line)
{
    // Typed before it reads, a line can be lost; and a console that has stopped reading fills the
    // FIFO, which must not hold the test.
    ASSERT_TRUE(await_after(prompted_, prompt_, "its prompt")) << "before " << line;
    const std::string text = format("%s\n", line);
    const instant deadline = monotonic_now() + patience;
    ssize_t written = -1;
    // A full FIFO gives EAGAIN, and the write is tried again once there is room; at the deadline
    // written stays -1 and the check below fails.
    while ((written = ::write(input_.get(), text.data(), text.size())) < 0 &&
           (errno == EINTR || (errno == EAGAIN && wait_ready(input_.get(), POLLOUT, deadline)))) {
    }
    EXPECT_EQ(written, std::ssize(text)) << name_ << " does not read \"" << line << "\"";
}

::testing::AssertionResult softphone_console::await_output(std::string_view part)
{
    return await_after(awaited_, part, format("\"%s\"", part));
}

std::string softphone_console::unread() const
{
    return process_.output().substr(awaited_);
}

::testing::AssertionResult softphone_console::await_after(std::size_t& from, std::string_view part,
                                                          std::string_view what)
{
    std::size_t at = std::string::npos;
    std::string text;
    if (wait_until(
            [&] { return (at = (text = process_.output()).find(part, from)) != text.npos; })) {
        // Moves only on success: the prompt "Twinkle> " found at 40 puts it at 49.
        from = at + part.size();
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << name_ << " did not print " << what << " after the last awaited; it printed at last\n"
           << tail(text, shown_tail);
}

std::string tone_samples(int frequency, int seconds)
{
    byte_writer out;
    for (int at = 0; at < voice_rate * seconds; ++at) {
        const double phase = 2 * std::numbers::pi * frequency * at / voice_rate;
        // Negative samples wrap to two's complement: -8000 is written as 57536.
        out.le16(static_cast<std::uint16_t>(std::lround(voice_amplitude * std::sin(phase))));
    }
    return std::string(as_text(out.view()));
}

::testing::AssertionResult recording_holds(const std::string& file, const tones& expected,
                                           std::string_view name)
{
    tones last;
    // The tones must match exactly, so one tone too many keeps it waiting as well.
    if (wait_until([&] { return (last = tones_in_wav(file, 400ms)) == expected; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " hears " << ::testing::PrintToString(last);
}

::testing::AssertionResult voice_both_ways(const gateway_probe& ours, int our_tone,
                                           const std::string& their_recording, int their_tone,
                                           std::string_view name)
{
    // Speaks first, since only then can the recording come to hold our tone.
    ours.speak(our_tone);
    const ::testing::AssertionResult heard = ours.hears({their_tone});
    return heard ? recording_holds(their_recording, {our_tone}, name) : heard;
}

} // namespace pvx::test
