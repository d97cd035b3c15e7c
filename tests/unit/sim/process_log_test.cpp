#include "sim/base/child.h"

#include "common/files.h"
#include "common/text.h"
#include "tests/support/temp_root.h"

#include <gmock/gmock.h>

namespace pvx::sim {
namespace {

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

    const instant deadline = monotonic_now() + 10s;
    while (!writer.outcome() && monotonic_now() < deadline)
        sleep_for(1ms);
    ASSERT_EQ(writer.outcome(), "exit 0");
    EXPECT_EQ(read_file("/var/log/sh.log"), "last words\n");
}

} // namespace
} // namespace pvx::sim
