#include "runtime/socket_registry.h"

#include "runtime/log.h"
#include "runtime/logged_call.h"

#include <algorithm>

namespace pvx::ui {
namespace {

constexpr duration rest_after_error = 1s;

struct registered_sock {
    std::uint64_t id; // 0 once unregistered: the entry keeps its place until the next wait
    int fd;
    short events;
    sock_callback callback;
    std::string_view name;
    instant rests_until{};
};

std::vector<registered_sock> entries;
std::vector<pollfd> poll_array; // indexed like the entries at the time of the wait
std::uint64_t last_id = 0;

registered_sock* find_registered_sock(std::uint64_t id)
{
    const auto found = std::ranges::find(entries, id, &registered_sock::id);
    return id != 0 && found != entries.end() ? &*found : nullptr;
}

void pfd_defragment()
{
    std::erase_if(entries, [](const registered_sock& entry) { return entry.id == 0; });
}

/// Leaves out the entries that rest, and shortens the time-out to the end of the first rest.
void fill_poll_array(std::optional<duration>& timeout)
{
    const instant now = monotonic_now();
    poll_array.clear();
    for (const registered_sock& entry : entries) {
        const duration rest = entry.rests_until - now;
        poll_array.push_back({rest > 0us ? -1 : entry.fd, entry.events, 0});
        if (rest > 0us)
            timeout = std::min(timeout.value_or(rest), rest);
    }
}

void log_trouble(const registered_sock& entry, short reported)
{
    if (reported & POLLERR)
        dlog("Error: %d callback=%s:[%p]", entry.fd, entry.name, &entry.callback);
    if (reported & POLLNVAL)
        dlog("Invalid: %d callback=%s:[%p]", entry.fd, entry.name, &entry.callback);
    if (reported & POLLHUP)
        dlog("Hang up: %d callback=%s:[%p]", entry.fd, entry.name, &entry.callback);
}

void dispatch_sock_events()
{
    // By index, since a callback may add entries.
    for (std::size_t index = 0; index < poll_array.size(); ++index) {
        const short reported = poll_array[index].revents;
        registered_sock& entry = entries[index];
        if (reported == 0 || entry.id == 0)
            continue;

        const sock_flags flags{.readable = (reported & (POLLIN | POLLPRI)) != 0,
                               .writable = (reported & POLLOUT) != 0,
                               .error = (reported & (POLLERR | POLLNVAL | POLLHUP)) != 0};
        if (flags.error) {
            log_trouble(entry, reported);
            entry.rests_until = monotonic_now() + rest_after_error;
        }
        run_logged(entry.name, entry.callback, flags);
    }
}

} // namespace

sock_registration& sock_registration::operator=(sock_registration&& other) noexcept
{
    const std::uint64_t taken = std::exchange(other.id_, 0);
    reset();
    id_ = taken;
    return *this;
}

void sock_registration::set_events(short events)
{
    if (registered_sock* entry = find_registered_sock(id_))
        entry->events = events;
}

void sock_registration::reset()
{
    if (registered_sock* entry = find_registered_sock(std::exchange(id_, 0)))
        *entry = {};
}

sock_registration register_sock(int fd, short events, sock_callback callback, source_place owner)
{
    entries.push_back({++last_id, fd, events, std::move(callback), owner.function});
    return sock_registration(last_id);
}

std::size_t registered_sock_count()
{
    return entries.size() - std::ranges::count(entries, 0U, &registered_sock::id);
}

bool poll_registered_socks(std::optional<duration> timeout)
{
    pfd_defragment();
    fill_poll_array(timeout);
    if (wait_for(poll_array, timeout) < 0)
        return false;
    dispatch_sock_events();
    return true;
}

} // namespace pvx::ui
