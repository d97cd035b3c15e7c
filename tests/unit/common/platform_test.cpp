#include "common/btrace.h"
#include "common/console.h"
#include "common/files.h"
#include "common/paths.h"
#include "common/socket.h"
#include "tests/support/temp_root.h"

#include <csignal>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/wait.h>

namespace pvx {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

TEST(Paths, NothingLeadsOutOfTheRoot)
{
    const test::temp_root root;
    for (const char* path :
         {"/etc/ipin", "/../../etc/ipin", "../etc//./ipin", "/tmp/../../etc/ipin"})
        EXPECT_EQ(platform_path(path), root.path("/etc/ipin")) << path;
    EXPECT_FALSE(socket_address::for_path(std::string(100, 'x')));
}

TEST(Paths, OnlyTheLocalWebServerMoves)
{
    ::setenv("PVX_HTTP_PORT", "8123", 1);
    EXPECT_EQ(platform_http_port("127.0.0.1", 80), 8123);
    EXPECT_EQ(platform_http_port("127.0.0.1", 81), 81);
    EXPECT_EQ(platform_http_port("192.0.2.1", 80), 80);
    ::unsetenv("PVX_HTTP_PORT");
}

TEST(Clock, BeneathARootSettingTheDateIsOnlyLogged)
{
    const test::temp_root root;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(set_time_of_day(-1)); // a date that no kernel would take
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("the clock is not set"));
}

[[gnu::noinline]] std::vector<std::string_view> traced_function()
{
    auto names = btrace_symbols(2);
    names.shrink_to_fit(); // keeps the call above from becoming a jump
    return names;
}

TEST(StandardError, AGatheredLineWaitsForTheNextWaitOrTheCrash)
{
    std::array<int, 2> ends{};
    ASSERT_EQ(::pipe2(ends.data(), O_NONBLOCK), 0);
    const unique_fd reading(ends[0]);
    const unique_fd writing(ends[1]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(writing.get(), STDERR_FILENO);
        gather_standard_error();
        print_error("one\n");
        std::array<char, 8> seen{};
        if (::read(reading.get(), seen.data(), seen.size()) != -1)
            ::_exit(1);
        wait_for({}, 0us);
        if (::read(reading.get(), seen.data(), seen.size()) != 4)
            ::_exit(2);
        print_error("last words\n");
        std::abort();
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    std::string written(100, '\0');
    written.resize(std::max<ssize_t>(::read(reading.get(), written.data(), written.size()), 0));
    EXPECT_THAT(written, StartsWith("last words\n")); // an emulator may add its own
}

TEST(BackTrace, NamesTheFunctionsOfTheRunningProgram)
{
    ASSERT_TRUE(btrace_init());
    EXPECT_THAT(traced_function(), ElementsAre(HasSubstr("traced_function"),
                                               HasSubstr("NamesTheFunctionsOfTheRunningProgram")));
    EXPECT_EQ(addr_to_name(8), std::nullopt);
}

TEST(BackTrace, RefusesAFileThatIsNoProgram)
{
    const test::temp_root root;
    root.write("/tmp/text", "#!/bin/sh\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(btrace_load_symbols(open_file("/tmp/text", O_RDONLY).get(), 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "not a valid ELF file\n");
}

} // namespace
} // namespace pvx
