// Keeps a phone's processes running: starts them in their order, starts again what ends, and lists
// them, and nothing else, in the root's /proc.
#pragma once

#include "sim/base/child.h"
#include "sim/base/control.h"

namespace pvx::sim {

class supervisor {
public:
    /// The loop writes the parts' logs.
    explicit supervisor(event_loop& loop) : loop_(loop) {}
    supervisor(const supervisor&) = delete;
    ~supervisor() { stop_all(); }

    /// The parts that are added later wait until this one is ready, but not for ever.
    void add(std::string name, command_line command, std::function<bool()> is_ready);

    /// Does what is due. To be called every now and then.
    void look_after();

    /// Stops a part and keeps it from starting, or lets it start again; false for a wrong name.
    bool keep_stopped(std::string_view name, bool stopped);

    /// They start again at the next look.
    void stop_all();

    void describe(report& out) const;

private:
    struct part {
        std::string name;
        command_line command;
        std::function<bool()> is_ready;
        std::optional<child> process;
        instant started{};
        int starts = 0;
        std::string last_outcome;
        bool kept_stopped = false;
    };

    void start(part& which);
    static void stop(part& which);

    event_loop& loop_;
    std::list<part> parts_;
};

} // namespace pvx::sim
