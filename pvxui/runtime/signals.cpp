#include "runtime/signals.h"

#include "runtime/log.h"

#include <atomic>
#include <sys/eventfd.h>
#include <sys/time.h>
#include <unistd.h>

namespace pvx::ui {
namespace {

// All that the signal handlers know of the program.
std::array<std::atomic<const loop_wakeup*>, NSIG> watched_signals;
std::atomic<itimer*> running_itimer;

void install_handler(int signal, void (*handler)(int), struct sigaction* previous = nullptr)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    if (::sigaction(signal, &action, previous) != 0)
        logsyserr();
}

void watched_signal_handler(int signal)
{
    if (const loop_wakeup* wakeup = watched_signals[signal])
        wakeup->request();
}

void set_real_timer(milliseconds first, milliseconds interval)
{
    const auto to_timeval = [](duration time) {
        const timespec fine = to_timespec(time);
        return timeval{fine.tv_sec, fine.tv_nsec / 1000};
    };
    const itimerval value{to_timeval(interval), to_timeval(first)};
    ::setitimer(ITIMER_REAL, &value, nullptr);
}

void end_ticks()
{
    running_itimer = nullptr;
    set_real_timer(0ms, 0ms);
}

void sigalarm_handler(int /*signal*/)
{
    const int error = errno;
    if (itimer* running = running_itimer; running && !running->tick()) {
        end_ticks();
        running->ended.request();
    }
    errno = error;
}

} // namespace

loop_wakeup::loop_wakeup(std::function<void()> callback)
    : event_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      registration_(
          register_sock(event_.get(), POLLIN, [this, work = std::move(callback)](sock_flags) {
              if (cancel() && work)
                  work();
          }))
{
    if (!event_)
        logsyserr();
}

void loop_wakeup::request() const
{
    const int error = errno;
    ::eventfd_write(event_.get(), 1);
    errno = error;
}

bool loop_wakeup::cancel() const
{
    eventfd_t requests = 0;
    return ::eventfd_read(event_.get(), &requests) == 0;
}

signal_watch::signal_watch(int signal, std::function<void()> callback)
    : signal_(signal), wakeup_(std::move(callback))
{
    watched_signals.at(signal) = &wakeup_;
    install_handler(signal, watched_signal_handler, &previous_);
}

signal_watch::~signal_watch()
{
    ::sigaction(signal_, &previous_, nullptr);
    watched_signals[signal_] = nullptr;
}

itimer::itimer(std::function<bool()> on_tick, std::function<void()> on_end)
    : tick(std::move(on_tick)), ended(std::move(on_end))
{
}

itimer::~itimer()
{
    stop_itimer(*this);
}

void start_itimer(itimer& which, milliseconds first, milliseconds interval)
{
    stop_itimer(which);
    // The handler stays for good: a last signal may be on its way when the timer stops.
    install_handler(SIGALRM, sigalarm_handler);
    running_itimer = &which;
    set_real_timer(first, interval);
}

void stop_itimer(itimer& which)
{
    if (running_itimer == &which)
        end_ticks();
    which.ended.cancel();
}

} // namespace pvx::ui
