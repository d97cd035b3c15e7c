// The log of the user interface: one write for each line, on standard error unless redirected.
// Logging never fails and leaves errno alone. No line may carry a password.
#pragma once

#include "common/format.h"

namespace pvx::ui {

/// A message is written when its level is at or above the debug level. Both are this unless given.
constexpr int default_log_level = 0;

/// A level above 0 replaces the debug level; the result is the level now in force.
int set_debug_level(int level);

/// Empties or creates the file and sends the log there; false leaves the log where it was.
bool set_log_file(std::string_view path);

/// Back to standard error and the default level.
void reset_log();

/// Forces the log to storage.
void flush_log_msg();

int log_descriptor();

namespace log_detail {

void log_line(int level, const source_place& place, std::string_view message);
void log_text(int level, std::string_view text);

} // namespace log_detail

/// A line headed by its place in the source.
template <class... Args>
void dlog(int level, log_format<Args...> message, const Args&... args)
{
    log_detail::log_line(level, message.place, format_unchecked(message.pattern, args...));
}

template <class... Args>
void dlog(log_format<Args...> message, const Args&... args)
{
    log_detail::log_line(default_log_level, message.place,
                         format_unchecked(message.pattern, args...));
}

/// The text alone, without heading or line end.
template <class... Args>
void dprint(int level, format_string<Args...> literal, const Args&... args)
{
    log_detail::log_text(level, format_unchecked(literal.pattern, args...));
}

template <class... Args>
void dprint(format_string<Args...> literal, const Args&... args)
{
    log_detail::log_text(default_log_level, format_unchecked(literal.pattern, args...));
}

/// "SYSERROR", with the text of errno.
void logsyserr(int level = default_log_level, source_place place = source_place::here());

/// "FAILED".
void logfail(int level = default_log_level, source_place place = source_place::here());

/// "CHECKPOINT": the program came by.
void checkpoint(int level = default_log_level, source_place place = source_place::here());

} // namespace pvx::ui
