// The log of call control: one line for each call, on standard error, headed by its place in the
// source. Logging leaves errno alone. No line may carry a password or a key.
#pragma once

#include "common/format.h"

namespace pvx::dolcan {

enum class log_colour { plain, red };

void log_write(const source_place& place, log_colour colour, std::string_view pattern,
               std::span<const format_arg> args);

template <class... Args>
void log_info(log_format<Args...> message, const Args&... args)
{
    log_write(message.place, log_colour::plain, message.pattern,
              std::array<format_arg, sizeof...(Args)>{args...});
}

/// A line that should catch the eye: its text is bright red.
template <class... Args>
void log_alert(log_format<Args...> message, const Args&... args)
{
    log_write(message.place, log_colour::red, message.pattern,
              std::array<format_arg, sizeof...(Args)>{args...});
}

/// A line that only says that the program came by.
inline void log_checkpoint(source_place place = source_place::here())
{
    log_write(place, log_colour::plain, "", {});
}

} // namespace pvx::dolcan
