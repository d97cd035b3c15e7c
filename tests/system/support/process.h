// A program that a test runs. It never outlives the test.
#pragma once

#include "tests/support/temp_root.h"
#include "tests/system/support/wait.h"

#include <gtest/gtest.h>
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

    /// Kills the process and its children, and fails the test when it does not end even so. A
    /// sanitizer's report fails the test, and a failed test shows the end of the output.
    ~process();

    pid_t pid() const { return pid_; }
    instant started() const { return started_; }
    void signal(int number) const;
    bool running();

    /// The status as waitpid gives it; nothing when the process has not ended in time.
    std::optional<int> wait(duration limit = patience);

    /// Standard output and standard error so far.
    std::string output() const;

    /// The end of the output, which explains a failure.
    std::string output_tail() const;

    /// Fails with the end of the output when the part does not come in time.
    [[nodiscard]] ::testing::AssertionResult await_output(std::string_view part,
                                                          duration limit = patience) const;

private:
    std::string name_;
    std::string log_path_;
    instant started_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

/// As much of a log as a failure's message shows, beside the logs at the end of a failed test.
constexpr std::size_t shown_tail = 3000;

/// The last characters of a log, which explain a failure.
std::string_view tail(std::string_view text, std::size_t most = shown_tail);

/// Once the test has failed, prints the end of a log under its title.
void show_on_failure(std::string_view title, std::string_view log, std::size_t most = 12000);

/// Runs a command to its end and gives its output; the test fails unless it exits with 0.
std::string run_command(const temp_root& root, arguments command);

} // namespace pvx::test
