// Text for standard output and standard error: one write for each message. A program that logs on
// every path of its work may gather standard error instead, and it is written before each wait.
#pragma once

#include "common/descriptor.h"
#include "common/format.h"

#include <unistd.h>

namespace pvx {

/// From now on standard error waits in memory until the next wait_for, a write to standard output,
/// a full page, the end of the program or a crash, whichever comes first.
void gather_standard_error();

/// Writes what standard error has gathered.
void flush_standard_error();

void write_error(std::string_view text);

template <class... Args>
void print(format_string<Args...> literal, const Args&... args)
{
    flush_standard_error(); // the two often share a terminal or a file
    write_message(STDOUT_FILENO, format_unchecked(literal.pattern, args...));
}

template <class... Args>
void print_error(format_string<Args...> literal, const Args&... args)
{
    write_error(format_unchecked(literal.pattern, args...));
}

} // namespace pvx
