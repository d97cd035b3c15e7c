#include "sim/base/child.h"

#include "common/format.h"
#include "sim/base/root.h"

#include <filesystem>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pvx::sim {
namespace {

constexpr auto time_to_end = 5s;

[[noreturn]] void become(command_line& command, int log)
{
    // A session of its own keeps the terminal's keys and signals away from it.
    ::setsid();
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    std::signal(SIGPIPE, SIG_DFL);

    ::dup2(::open("/dev/null", O_RDONLY | O_CLOEXEC), STDIN_FILENO);
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);

    std::vector<char*> arguments;
    for (std::string& argument : command)
        arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    ::execvp(arguments.front(), arguments.data());
    fail("run " + command.front());
}

} // namespace

std::string program_beside_this(std::string_view name)
{
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).replace_filename(name);
}

child::child(event_loop& loop, command_line command, std::string_view log_path, int when_orphaned)
    : loop_(loop), log_(loop, log_path)
{
    const pid_t parent = ::getpid();
    if (log_.writer() >= 0)
        pid_ = ::fork();
    if (pid_ < 0)
        fail("start " + command.front());
    if (pid_ > 0) {
        log_.close_writer();
        return;
    }

    ::prctl(PR_SET_PDEATHSIG, when_orphaned);
    if (::getppid() != parent)
        ::_exit(EXIT_FAILURE);
    become(command, log_.writer());
}

child::~child()
{
    stop();
}

const std::optional<std::string>& child::outcome()
{
    int status = 0;
    if (!outcome_ && ::waitpid(pid_, &status, WNOHANG) != 0) {
        log_.take(); // its last words are in the log before anybody learns of its end
        outcome_ = WIFSIGNALED(status) ? format("signal %d", WTERMSIG(status))
                                       : format("exit %d", WEXITSTATUS(status));
    }
    return outcome_;
}

void child::stop(int signal)
{
    if (outcome())
        return;
    ::kill(pid_, signal);
    ::kill(pid_, SIGCONT);
    const instant deadline = monotonic_now() + time_to_end;
    while (!outcome()) {
        if (monotonic_now() > deadline)
            ::kill(pid_, SIGKILL);
        loop_.wait_within_turn(2ms); // takes this log too, lest a long farewell fill its pipe
    }
}

} // namespace pvx::sim
