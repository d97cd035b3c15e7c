// The descriptors that the event loop waits on. Callbacks run in the order of registration and may
// register and unregister freely, their own entry included.
#pragma once

#include "common/descriptor.h"
#include "common/format.h"

#include <functional>

namespace pvx::ui {

struct sock_flags {
    bool readable = false;
    bool writable = false;
    bool error = false; // an error, a hang-up, or a descriptor that is not open
};

using sock_callback = std::function<void(sock_flags)>;

/// A place in the registry, given up when this dies or is assigned to. It does not own the
/// descriptor: declare it after the member that does.
class sock_registration {
public:
    sock_registration() = default;
    explicit sock_registration(std::uint64_t id) : id_(id) {}
    sock_registration(sock_registration&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    sock_registration& operator=(sock_registration&& other) noexcept;
    ~sock_registration() { reset(); }

    explicit operator bool() const { return id_ != 0; }

    /// Replaces the events waited for.
    void set_events(short events);

    void reset();

private:
    std::uint64_t id_ = 0;
};

/// `events` are poll's. A descriptor that reports an error and stays registered is left alone for
/// a second each time, so that it cannot make the loop spin.
[[nodiscard]] sock_registration register_sock(int fd, short events, sock_callback callback,
                                              source_place owner = source_place::here());

/// The callback does not run after this. The descriptor stays open.
inline void unregister_sock(sock_registration& registration)
{
    registration.reset();
}

std::size_t registered_sock_count();

/// Waits once, for at most the time-out if there is one, and runs the callbacks of what is ready.
/// False, with errno, when the wait failed or a signal ended it.
bool poll_registered_socks(std::optional<duration> timeout);

} // namespace pvx::ui
