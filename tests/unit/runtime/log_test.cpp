// The log, and how the process ends.
#include "runtime/log.h"

#include "runtime/app.h"
#include "runtime/log_stream.h"
#include "tests/support/temp_root.h"

#include <csignal>
#include <gmock/gmock.h>
#include <sys/resource.h>

namespace pvx::ui {
namespace {

struct Log : testing::Test {
    // The log is global to the process, so each test sets its own file here and the destructor
    // undoes it before the temporary root goes.
    Log() { EXPECT_TRUE(set_log_file("/tmp/log")); }
    ~Log() override { reset_log(); }

    std::string written() const { return root.read("/tmp/log").value(); }

    test::temp_root root;
};

TEST_F(Log, LinesNameTheirPlaceAreCutAndKeepErrno)
{
    // The second message prints this errno after dlog has already written, so each call has to
    // preserve it.
    errno = ENOENT;
    // The expected numbers are line + 1 to line + 3: the three log calls must stay directly below,
    // one to a line.
    const int line = __LINE__;
    dlog("%s", std::string(400, 'x'));
    logsyserr();
    logfail();
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(written(),
              format("  TestBody(): log_test.cpp: %d: %s\n"
                     "  SYSERROR: TestBody(): log_test.cpp: %d: No such file or directory\n"
                     "  FAILED: TestBody(): log_test.cpp: %d\n",
                     line + 1, std::string(254, 'x'), line + 2, line + 3));
}

TEST_F(Log, MessagesBelowTheLevelAreDropped)
{
    set_debug_level(2);
    // Passing 0 returns the level and leaves it at 2; otherwise "one" would be written as well.
    EXPECT_EQ(set_debug_level(0), 2);
    checkpoint();
    dprint(1, "one");
    dprint(2, "two");
    EXPECT_EQ(written(), "two");
}

TEST_F(Log, RingKeepsTheNewestBytesAndLeavesTheLoopWhenDrained)
{
    // 3 + 4096 bytes are 3 more than the log shows, so exactly "old" is lost. Once drained, the
    // ring must give up its place in the loop.
    log_ring ring;
    ring.append("old");
    ring.append(std::string(4096, 'n'));
    _app_schedule();
    EXPECT_EQ(written(), std::string(4096, 'n'));
    EXPECT_EQ(registered_sock_count(), 0U);
}

/// Prepares the process as main does, gives it the signal, and runs its loop.
void run_with_signals(std::initializer_list<int> signals)
{
    // Keeps the deliberate crash from leaving a core file.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    // Must come before the signals are raised, as their default actions would end the process
    // without a report.
    app_init("test");
    for (int signal : signals)
        std::raise(signal);
    std::exit(app_run());
}

TEST(ProcessDeathTest, CrashIsReportedWithItsFramesAndEndsByItsSignal)
{
    EXPECT_EXIT(run_with_signals({SIGBUS}), testing::KilledBySignal(SIGBUS),
                "sighandler: Bus error\n#0: 0x[0-9a-f]{8,}\n#1: 0x[0-9a-f]{8,}\n");
}

TEST(ProcessDeathTest, BrokenPipeIsSurvivedAndQuitEndsWithZero)
{
    // SIGPIPE comes first: a process that died of it would never reach SIGQUIT, nor exit with 0.
    EXPECT_EXIT(run_with_signals({SIGPIPE, SIGQUIT}), testing::ExitedWithCode(0),
                "exiting \\.\\.\\.");
}

} // namespace
} // namespace pvx::ui
