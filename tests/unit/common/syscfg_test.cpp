#include "common/syscfg.h"

#include "common/files.h"
#include "common/format.h"
#include "tests/support/temp_root.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>

namespace pvx {
namespace {

pid_t in_child(const std::function<bool()>& work)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work() ? 0 : 1);
    return child;
}

int status_of(pid_t child)
{
    int status = -1;
    ::waitpid(child, &status, 0);
    return status;
}

struct Store : testing::Test {
    test::temp_root root;
};

TEST_F(Store, ReadsTheSavedFileAndKeepsItsCommentsWhenSaving)
{
    EXPECT_EQ(getsyscfg("A"), std::nullopt);
    root.write("/etc/syscfg", "# B=0\n@eth0_ip=10.0.0.1\r\nP%d=a=b\nEMPTY=\nA=1");
    EXPECT_EQ(getsyscfg("@eth0_ip"), "10.0.0.1");
    EXPECT_EQ(getsyscfg("P%d"), "a=b");
    EXPECT_EQ(getsyscfg("EMPTY"), "");
    EXPECT_EQ(getsyscfg("# B"), std::nullopt);

    ASSERT_TRUE(setsyscfg("EMPTY", "full") && setsyscfg("B", "2") && syscfg_save());
    EXPECT_EQ(root.read("/etc/syscfg"),
              "# B=0\n@eth0_ip=10.0.0.1\r\nP%d=a=b\nEMPTY=full\nA=1\nB=2\n");
    EXPECT_EQ(file_status("/etc/syscfg")->st_mode & 0777, 0600U);
}

TEST_F(Store, AnotherProcessSeesEveryChangeBeforeItIsSaved)
{
    for (const char* value : {"1", "2", "3", "4"}) {
        ASSERT_EQ(status_of(in_child([&] { return setsyscfg("A", "0") && setsyscfg("A", value); })),
                  0);
        EXPECT_EQ(getsyscfg("A"), value);
    }
    EXPECT_EQ(root.read("/etc/syscfg"), std::nullopt);
}

TEST_F(Store, NeitherValueNorKeyCanMakeAnotherKey)
{
    EXPECT_TRUE(setsyscfg("NAME", "x\nSIP_PROXY=evil"));
    for (const char* key : {"A\nSIP_PROXY", "SIP_PROXY=evil", "#A", ""})
        EXPECT_FALSE(setsyscfg(key, "evil"));
    EXPECT_TRUE(syscfg_save());
    EXPECT_EQ(root.read("/etc/syscfg"), "NAME=x SIP_PROXY=evil\n");
}

TEST_F(Store, TwoWritersLoseNoneOfEachOthersKeys)
{
    constexpr int count = 30;
    const auto writer = [](const char* prefix) {
        return in_child([=] {
            for (int i = 0; i < count; ++i) {
                if (!setsyscfg(format("%s%d", prefix, i), "x") || !syscfg_save())
                    return false;
            }
            return true;
        });
    };
    const pid_t first = writer("A");
    const pid_t second = writer("B");
    EXPECT_EQ(status_of(first), 0);
    EXPECT_EQ(status_of(second), 0);
    EXPECT_EQ(words(*root.read("/etc/syscfg")).size(), 2U * count);
}

TEST_F(Store, WriterKilledWhileSavingLeavesOldOrNewContent)
{
    // Large values make the writing long enough for the kill to fall into it.
    const std::string old_value(200'000, 'o');
    const std::string new_value(200'000, 'n');
    const auto content = [](const std::string& value) {
        return format("A=%s\nB=%s\n", value, value);
    };
    const unique_fd watch(::inotify_init());
    ::inotify_add_watch(watch.get(), root.path("/etc").c_str(), IN_CREATE | IN_MODIFY);
    set_nonblocking(watch.get());

    for (int round = 0; round < 20; ++round) {
        root.write("/etc/syscfg", content(old_value));
        ASSERT_TRUE(setsyscfg("A", new_value) && setsyscfg("B", new_value));
        read_all(watch.get());

        const pid_t writer = in_child(syscfg_save);
        ASSERT_TRUE(wait_ready(watch.get(), POLLIN, monotonic_now() + 20s));
        sleep_for(round * 20us);
        ::kill(writer, SIGKILL);
        status_of(writer);

        const auto found = root.read("/etc/syscfg");
        ASSERT_TRUE(found == content(old_value) || found == content(new_value)) << round;
    }
    EXPECT_TRUE(syscfg_save());
    EXPECT_TRUE(root.read("/etc/syscfg") == content(new_value));
}

TEST_F(Store, AnUnchangedFileIsNotReadAgain)
{
    root.write("/etc/syscfg", "A=1\n");
    EXPECT_EQ(getsyscfg("A"), "1");
    const unique_fd watch(::inotify_init());
    ::inotify_add_watch(watch.get(), root.path("/etc/syscfg").c_str(), IN_OPEN | IN_ACCESS);
    EXPECT_EQ(getsyscfg("A"), "1");
    EXPECT_FALSE(wait_ready(watch.get(), POLLIN, monotonic_now()));
}

TEST_F(Store, ApplyRunsTheBoardsScript)
{
    EXPECT_TRUE(syscfg_apply());
    root.write("/etc/syscfg.apply", "#!/bin/sh\necho done >\"$PVX_ROOT/tmp/applied\"\n");
    EXPECT_FALSE(syscfg_apply());
    ::chmod(root.path("/etc/syscfg.apply").c_str(), 0700);
    EXPECT_TRUE(syscfg_apply());
    EXPECT_EQ(root.read("/tmp/applied"), "done\n");
}

} // namespace
} // namespace pvx
