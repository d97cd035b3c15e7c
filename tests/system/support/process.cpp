/*
 * Runs a command in a forked child whose output goes to a log file, and ties the life of that
 * child to an object in the test. The constructor forks and the child turns itself into the
 * command; from then on the parent knows it by its pid and by what the log holds. Asking whether
 * it runs, or waiting for it, records the status but leaves a zombie behind, which the destructor
 * collects after killing the whole process group.
 */
#include "tests/system/support/process.h"

#include "common/console.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace pvx::test {
namespace {

// Runs in the child alone and ends in exec or _exit, so that the copy of the test program never
// goes on with the tests.
[[noreturn]] void become(const temp_root& root, arguments& command, arguments& environment,
                         const std::string& log_path)
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // dup2 clears close-on-exec on the copies, so descriptors 0, 1 and 2 pass into the command
    // while the ones opened here close by themselves.
    const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ::dup2(::open("/dev/null", O_RDONLY | O_CLOEXEC), STDIN_FILENO);
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);

    // Added after the caller's pairs, so that this root wins: putenv replaces an earlier value of
    // the same name.
    environment.push_back("PVX_ROOT=" + root.path());
    environment.push_back(format("PATH=%s:/usr/sbin:/sbin", std::getenv("PATH")));
    // putenv keeps the pointer, not a copy, so the strings must live until exec.
    for (std::string& pair : environment)
        ::putenv(pair.data());
    std::vector<char*> argv;
    for (std::string& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    if (::chdir(root.path().c_str()) == 0)
        ::execvp(argv[0], argv.data());
    // Standard error is the log by now, so the reason shows up in output().
    print_error("cannot run %s: %m\n", command[0]);
    ::_exit(127);
}

} // namespace

std::string built_program(std::string_view name)
{
    return format("%s/bin/%s", PVX_BUILD_DIR, name);
}

std::string source_file(std::string_view relative_path)
{
    return format("%s/%s", PVX_SOURCE_DIR, relative_path);
}

// "/build/bin/pvxsim" is named "pvxsim"; without a slash, npos + 1 wraps to 0 and the whole word
// stays.
process::process(const temp_root& root, arguments command, arguments environment, logging mode)
    : name_(command.at(0).substr(command[0].rfind('/') + 1))
{
    // Counts over all roots, so a program run twice in one root gets two logs.
    static int count = 0;
    log_path_ =
        mode == logging::kept ? root.path(format("/%s-%d.log", name_, ++count)) : "/dev/null";
    started_ = monotonic_now();
    pid_ = ::fork();
    if (pid_ < 0)
        std::abort(); // -1 must never reach kill
    // Parent and child both set the group, since either may run first and the destructor kills by
    // group.
    if (pid_ == 0)
        become(root, command, environment, log_path_);
    ::setpgid(pid_, pid_);
}

process::~process()
{
    // One that cannot end even when killed, such as one stuck in the kernel, is left behind: the
    // test must end all the same.
    ::kill(-pid_, SIGKILL);
    EXPECT_TRUE(wait_until([this] { return ::waitpid(pid_, nullptr, WNOHANG) != 0; }))
        << name_ << " (" << pid_ << ") did not end when it was killed";

    const std::string text = output();
    EXPECT_FALSE(contains(text, "Sanitizer") || contains(text, "runtime error:")) << name_;
    show_on_failure(log_path_, text);
}

void process::signal(int number) const
{
    ::kill(pid_, number);
}

bool process::running()
{
    // The child is reaped only by the destructor, so its id cannot pass to a stranger before that.
    siginfo_t info{};
    // si_pid stays 0 while the child lives. The status is put together as waitpid would give it:
    // exit code 3 becomes 768, death by SIGKILL becomes 9.
    if (!status_ && ::waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid != 0)
        status_ = info.si_code == CLD_EXITED ? W_EXITCODE(info.si_status, 0) : info.si_status;
    return !status_;
}

std::optional<int> process::wait(duration limit)
{
    return wait_until([this] { return !running(); }, limit) ? status_ : std::nullopt;
}

std::string process::output() const
{
    const unique_fd log(::open(log_path_.c_str(), O_RDONLY | O_CLOEXEC));
    return read_all(log.get()).value_or("");
}

std::string process::output_tail() const
{
    return std::string(tail(output()));
}

::testing::AssertionResult process::await_output(std::string_view part, duration limit) const
{
    if (wait_until([&] { return contains(output(), part); }, limit))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << name_ << " did not print \"" << part << "\"; it printed at last\n"
           << output_tail();
}

std::string_view tail(std::string_view text, std::size_t most)
{
    return text.substr(text.size() - std::min(text.size(), most));
}

void show_on_failure(std::string_view title, std::string_view log, std::size_t most)
{
    if (testing::Test::HasFailure() && !log.empty())
        print_error("---- %s ----\n%s\n", title, tail(log, most));
}

std::string run_command(const temp_root& root, arguments command)
{
    const std::string name = command.at(0);
    process child(root, std::move(command));
    EXPECT_EQ(child.wait(), 0) << name;
    return child.output();
}

} // namespace pvx::test
