#include "sim/base/event_loop.h"

#include <csignal>
#include <sys/signalfd.h>

namespace pvx::sim {
namespace {

constexpr auto longest_catch_up = 200ms;

} // namespace

void event_loop::close(unique_fd& fd)
{
    forget(fd.get());
    fd.reset();
}

void event_loop::accept_from(const unique_fd& listener,
                             std::function<void(unique_fd)> on_connection)
{
    watch(listener.get(), [fd = listener.get(), hand_over = std::move(on_connection)] {
        while (unique_fd connection = accept_socket(fd))
            hand_over(std::move(connection));
    });
}

void event_loop::after(duration delay, action on_expiry)
{
    timers_.emplace(monotonic_now() + delay, std::move(on_expiry));
}

void event_loop::every(duration period, const action& on_tick)
{
    tick_at(monotonic_now(), period, on_tick);
}

void event_loop::tick_at(instant time, duration period, const action& on_tick)
{
    timers_.emplace(time, [=, this] {
        on_tick();
        tick_at(std::max(time + period, monotonic_now() - longest_catch_up), period, on_tick);
    });
}

void event_loop::quit_on_signals()
{
    sigset_t set;
    ::sigemptyset(&set);
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        ::sigaddset(&set, number);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    signals_.reset(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    watch(signals_.get(), [this] { quit(); });
}

void event_loop::serve_descriptors(std::optional<duration> timeout, bool always_watched_only)
{
    std::vector<pollfd> entries;
    for (const auto& [fd, entry] : watched_)
        if (entry.always || !always_watched_only)
            entries.push_back({fd, POLLIN, 0});
    wait_for(entries, timeout);

    for (const pollfd& entry : entries) {
        const auto found = watched_.find(entry.fd);
        if (entry.revents && found != watched_.end())
            action(found->second.on_readable)(); // a copy, since it may end its own watch
    }
}

void event_loop::run()
{
    while (running_) {
        std::optional<duration> timeout;
        if (!timers_.empty())
            timeout = timers_.begin()->first - monotonic_now();
        serve_descriptors(timeout, false);
        const instant now = monotonic_now();
        if (!timers_.empty() && timers_.begin()->first <= now)
            timers_.extract(timers_.begin()).mapped()();
    }
}

} // namespace pvx::sim
