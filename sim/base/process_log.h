// The log of a process that pvxsim started. What it writes to its standard output and error comes
// through a pipe into a file, which keeps the newest few megabytes, as a board's log would.
#pragma once

#include "sim/base/event_loop.h"

namespace pvx::sim {

/// Past this size a log keeps its newest half, beginning with a whole line.
constexpr std::size_t log_limit = 4 << 20;

class process_log {
public:
    /// Appends to the file at the path, which may lie beneath another root by the time it is
    /// written. Without a file or a pipe the writer is -1.
    process_log(event_loop& loop, std::string_view path);
    process_log(const process_log&) = delete;
    ~process_log();

    /// For the process's standard output and error.
    int writer() const { return writer_.get(); }

    /// Once the process has its copy, so that the pipe ends with the process.
    void close_writer() { writer_.reset(); }

    /// Moves what the pipe holds into the file. What a process wrote before it ended fits into
    /// the pipe, so one call after its end gets all of it.
    void take();

private:
    void append(byte_view data);
    void keep_newest();

    event_loop& loop_;
    unique_fd folder_;
    std::string name_;
    unique_fd file_;
    std::size_t size_ = 0;
    unique_fd reader_;
    unique_fd writer_;
};

} // namespace pvx::sim
