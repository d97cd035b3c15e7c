// The loop of each of pvxsim's processes: descriptors that became readable, and timers.
#pragma once

#include "common/socket.h"

#include <functional>
#include <map>

namespace pvx::sim {

class event_loop {
public:
    using action = std::function<void()>;

    /// The action may also be called when there is nothing to read.
    void watch(int fd, action on_readable) { watched_[fd] = {std::move(on_readable)}; }

    /// For a descriptor that cannot wait for the next turn, such as a pipe whose writer stalls
    /// once it is full: it is also served while an action waits within a turn. Its own action
    /// must not wait.
    void watch_always(int fd, action on_readable) { watched_[fd] = {std::move(on_readable), true}; }

    /// For an action that has to wait, in place of sleeping: serves what is watched always, and
    /// returns once it has served something or the time has passed.
    void wait_within_turn(duration limit) { serve_descriptors(limit, true); }

    /// Stops watching the descriptor and closes it.
    void close(unique_fd& fd);

    /// For a descriptor that was closed elsewhere.
    void forget(int fd) { watched_.erase(fd); }

    /// Hands over each connection that a listening socket gets.
    void accept_from(const unique_fd& listener, std::function<void(unique_fd)> on_connection);

    /// Timers cannot be cancelled, so what an action refers to must last as long as the loop.
    void after(duration delay, action on_expiry);

    /// Keeps the beat: ticks that a busy machine delayed a little are made up for.
    void every(duration period, const action& on_tick);

    /// Ends the loop on SIGINT, SIGTERM, SIGHUP and SIGQUIT, so that its owner can clean up.
    void quit_on_signals();

    void quit() { running_ = false; }
    void run();

private:
    struct watch_entry {
        action on_readable;
        bool always = false;
    };

    void tick_at(instant time, duration period, const action& on_tick);
    void serve_descriptors(std::optional<duration> timeout, bool always_watched_only);

    std::map<int, watch_entry> watched_;
    std::multimap<instant, action> timers_;
    unique_fd signals_;
    bool running_ = true;
};

} // namespace pvx::sim
