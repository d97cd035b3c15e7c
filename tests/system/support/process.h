// A program that a test runs. It never outlives the test.
#pragma once

#include "tests/support/temp_root.h"
#include "tests/system/support/wait.h"

#include <sys/types.h>
#include <vector>

namespace pvx::test {

using arguments = std::vector<std::string>;

/// The path of one of the project's programs in this build.
std::string built_program(std::string_view name);

/// The path of a file of the source tree.
std::string source_file(std::string_view relative_path);

class process {
public:
    enum class logging { kept, discarded };

    /// Runs the command in the root's folder, with that as its PVX_ROOT and with further NAME=value
    /// pairs in its environment.
    process(const temp_root& root, arguments command, arguments environment = {},
            logging mode = logging::kept);
    process(const process&) = delete;

    /// Kills the process and its children. A sanitizer's report fails the test, and a failed test
    /// shows the end of the output.
    ~process();

    pid_t pid() const { return pid_; }
    instant started() const { return started_; }
    void signal(int number) const;
    bool running();

    /// The status as waitpid gives it; nothing when the process has not ended in time.
    std::optional<int> wait(duration limit = patience);

    /// Standard output and standard error so far.
    std::string output() const;
    [[nodiscard]] bool await_output(std::string_view part, duration limit = patience) const;

private:
    std::string name_;
    std::string log_path_;
    instant started_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

/// Runs a command to its end and gives its output; the test fails unless it exits with 0.
std::string run_command(const temp_root& root, arguments command);

} // namespace pvx::test
