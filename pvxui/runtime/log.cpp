#include "runtime/log.h"

#include "common/files.h"

#include <unistd.h>

namespace pvx::ui {
namespace {

constexpr std::size_t max_message_length = 254;
constexpr std::size_t max_line_length = 298;

// Plain numbers, so that the log still works while the process's objects are being destroyed.
int debug_level = default_log_level;
int log_fd = STDERR_FILENO;

void write_log(int level, std::string_view text, std::size_t max_length)
{
    if (level >= debug_level)
        write_message(log_fd, text.substr(0, max_length));
}

void redirect_log(int fd)
{
    if (log_fd != STDERR_FILENO)
        ::close(log_fd);
    log_fd = fd;
}

} // namespace

int set_debug_level(int level)
{
    if (level > 0)
        debug_level = level;
    return debug_level;
}

bool set_log_file(std::string_view path)
{
    unique_fd file = open_file(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (!file)
        return false;
    redirect_log(file.release());
    return true;
}

void reset_log()
{
    redirect_log(STDERR_FILENO);
    debug_level = default_log_level;
}

void flush_log_msg()
{
    ::fsync(log_fd);
}

int log_descriptor()
{
    return log_fd;
}

void log_detail::log_line(int level, const source_place& place, std::string_view message)
{
    write_log(level,
              format("  %s(): %s: %d: %s\n", place.function, place.file(), place.line,
                     message.substr(0, max_message_length)),
              max_line_length);
}

void log_detail::log_text(int level, std::string_view text)
{
    write_log(level, text, max_message_length);
}

void logsyserr(int level, source_place place)
{
    dprint(level, "  SYSERROR: %s(): %s: %d: %m\n", place.function, place.file(), place.line);
}

void logfail(int level, source_place place)
{
    dprint(level, "  FAILED: %s(): %s: %d\n", place.function, place.file(), place.line);
}

void checkpoint(int level, source_place place)
{
    dprint(level, "  CHECKPOINT: %s(): %s: %d\n", place.function, place.file(), place.line);
}

} // namespace pvx::ui
