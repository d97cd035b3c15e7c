// A process that this one started, and that outlives neither its object nor this process.
#pragma once

#include "sim/base/process_log.h"

#include <csignal>
#include <vector>

namespace pvx::sim {

using command_line = std::vector<std::string>;

/// The path of a program in the folder of the running one.
std::string program_beside_this(std::string_view name);

class child {
public:
    /// Runs the command with its output appended to a log beneath PVX_ROOT, which the loop
    /// writes. Should this process be killed, the child gets the given signal.
    child(event_loop& loop, command_line command, std::string_view log_path,
          int when_orphaned = SIGKILL);
    child(const child&) = delete;
    ~child();

    pid_t pid() const { return pid_; }

    /// How it ended, as "exit 1" or "signal 9"; nothing while it runs.
    const std::optional<std::string>& outcome();

    /// Asks it to end, and kills it when it will not. Meanwhile the loop goes on taking every
    /// log, since another process may have more to say than its pipe holds.
    void stop(int signal = SIGTERM);

private:
    event_loop& loop_;
    process_log log_;
    pid_t pid_ = -1;
    std::optional<std::string> outcome_;
};

} // namespace pvx::sim
