// How a stand-in is driven and watched from outside: by the terminal face, by tests, by a person
// with `pvxsim ask`. Each listens at /run/sim/NAME, takes one command per connection, and answers
// with its whole state as it then stands, in lines of NAME=value.
#pragma once

#include "sim/base/event_loop.h"

#include <list>

namespace pvx::sim {

/// Named values in their order. A name may be repeated.
class report {
public:
    report() = default;
    explicit report(std::string text) : text_(std::move(text)) {}

    report& add(std::string_view name, std::string_view value);
    report& add(std::string_view name, std::int64_t value);

    std::vector<std::string> all(std::string_view name) const;

    /// The first value of the name, or the empty text.
    std::string operator[](std::string_view name) const;

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class control_server {
public:
    /// Gets the command's first word, which is empty for a mere look, and the rest.
    using handler = std::function<report(std::string_view verb, std::string_view argument)>;

    control_server(event_loop& loop, std::string_view name, handler obey);
    control_server(const control_server&) = delete;

private:
    void serve(std::list<unique_fd>::iterator client);

    event_loop& loop_;
    unique_fd listener_;
    handler obey_;
    std::list<unique_fd> clients_;
};

/// The state of a stand-in beneath PVX_ROOT after the command; nothing when it does not answer.
std::optional<report> ask(std::string_view name, std::string_view command = {},
                          duration patience = 5s);

/// Gives a command and does not wait.
inline void tell(std::string_view name, std::string_view command)
{
    ask(name, command, 0s);
}

} // namespace pvx::sim
