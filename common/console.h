// Text for standard output and standard error: unbuffered, one write for each message.
#pragma once

#include "common/descriptor.h"
#include "common/format.h"

#include <unistd.h>

namespace pvx {

template <class... Args>
void print(format_string<Args...> literal, const Args&... args)
{
    write_message(STDOUT_FILENO, format_unchecked(literal.pattern, args...));
}

template <class... Args>
void print_error(format_string<Args...> literal, const Args&... args)
{
    write_message(STDERR_FILENO, format_unchecked(literal.pattern, args...));
}

} // namespace pvx
