// Signals, and the way from a signal handler back into the event loop.
#pragma once

#include "runtime/socket_registry.h"

#include <csignal>

namespace pvx::ui {

/// Lets a signal handler ask for a callback from the loop. Several requests may merge into one.
class loop_wakeup {
public:
    explicit loop_wakeup(std::function<void()> callback);
    loop_wakeup(const loop_wakeup&) = delete;

    /// Safe in a signal handler.
    void request() const;

    /// Forgets a request that the loop has not seen yet; false when there was none.
    bool cancel() const;

private:
    unique_fd event_;
    sock_registration registration_;
};

/// While this lives, the signal makes the loop run the callback, which may therefore do anything.
/// One watch for each signal.
class signal_watch {
public:
    signal_watch(int signal, std::function<void()> callback);
    signal_watch(const signal_watch&) = delete;
    ~signal_watch();

private:
    int signal_;
    loop_wakeup wakeup_;
    struct sigaction previous_ {};
};

/// Work that keeps its pace even while the loop is blocked, on the process's one SIGALRM timer.
struct itimer {
    /// `on_tick` runs in the signal handler: it may only use memory prepared before the start, and
    /// calls that are safe there. When it returns false the ticks end and the loop runs `on_end`.
    itimer(std::function<bool()> on_tick, std::function<void()> on_end);
    itimer(const itimer&) = delete;
    ~itimer();

    std::function<bool()> tick;
    loop_wakeup ended;
};

void start_itimer(itimer& which, milliseconds first, milliseconds interval);

/// Neither callback runs after this.
void stop_itimer(itimer& which);

} // namespace pvx::ui
