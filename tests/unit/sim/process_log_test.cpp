#include "sim/base/child.h"

#include "common/files.h"
#include "common/format.h"
#include "common/text.h"
#include "tests/support/temp_root.h"

#include <gmock/gmock.h>

namespace pvx::sim {
namespace {

/// Asks again and again, for a test that does not run the loop.
bool soon(const std::function<bool()>& condition)
{
    const instant deadline = monotonic_now() + 10s;
    while (!condition() && monotonic_now() < deadline)
        sleep_for(1ms);
    return condition();
}

std::string lines_up_to(int last)
{
    std::string lines;
    for (int number = 1; number <= last; ++number)
        lines += std::to_string(number) + '\n';
    return lines;
}

TEST(ProcessLog, StaysBoundedAndKeepsTheNewestLines)
{
    const test::temp_root root;
    event_loop loop;
    constexpr int last = 1'500'000; // some 11 MB of lines
    const std::string path = "/var/log/seq.log";
    child writer(loop, {"seq", std::to_string(last)}, path);

    std::size_t largest = 0;
    loop.every(1ms, [&] {
        largest = std::max(largest, static_cast<std::size_t>(file_status(path)->st_size));
        if (writer.outcome())
            loop.quit();
    });
    loop.after(60s, [&] { loop.quit(); });
    loop.run();
    ASSERT_EQ(writer.outcome(), "exit 0");

    const std::string log = read_file(path).value_or("");
    EXPECT_LE(largest, log_limit);
    EXPECT_GE(log.size(), log_limit / 2 - 8);

    // Whole lines, none lost, up to the last one written.
    std::string expected;
    for (int number = to_int(log.substr(0, log.find('\n'))); number <= last; ++number)
        expected += std::to_string(number) + '\n';
    EXPECT_TRUE(log == expected) << log.substr(0, 40) << " ... " << log.substr(log.size() - 40);
}

TEST(ProcessLog, HoldsAllThatAProcessWroteOnceItsEndIsKnown)
{
    const test::temp_root root;
    event_loop loop; // which never runs here
    child writer(loop, {"sh", "-c", "echo last words >&2"}, "/var/log/sh.log");
    ASSERT_TRUE(soon([&] { return writer.outcome().has_value(); }));
    ASSERT_EQ(writer.outcome(), "exit 0");
    EXPECT_EQ(read_file("/var/log/sh.log"), "last words\n");
}

TEST(ProcessLog, EveryLogIsTakenWhileOneProcessIsBeingStopped)
{
    const test::temp_root root;
    event_loop loop; // which never runs here
    const std::string word = root.path("/tmp/word");
    ASSERT_EQ(::mkfifo(word.c_str(), 0600), 0);

    // Asked to end, this one waits for a word from the other, which first writes more than a pipe
    // holds. Were that not taken meanwhile, both would wait until this one was killed.
    child slow(loop,
               {"sh", "-c", format("trap '' TERM; : >%s/tmp/ready; read w <%s", root.path(), word)},
               "/var/log/slow.log");
    constexpr int last = 100'000; // some 590 kB
    child chatty(loop, {"sh", "-c", format("seq %d; echo bye >%s", last, word)},
                 "/var/log/chatty.log");
    ASSERT_TRUE(soon([] { return file_status("/tmp/ready").has_value(); }));
    slow.stop();
    ASSERT_EQ(slow.outcome(), "exit 0");

    ASSERT_TRUE(soon([&] { return chatty.outcome().has_value(); }));
    EXPECT_TRUE(read_file("/var/log/chatty.log") == lines_up_to(last));
}

} // namespace
} // namespace pvx::sim
