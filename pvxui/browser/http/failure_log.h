// The line with which the HTTP client and the page browser report a step that failed.
#pragma once

#include "common/console.h"

namespace pvx::ui {

inline void log_failure(int error = errno, source_place place = source_place::here())
{
    errno = error;
    print_error("%s:%s:line %d:recv error:%m\n", place.file(), place.function, place.line);
}

/// Logs the failure and is the result of the function that failed.
[[nodiscard]] inline bool failed(int error = errno, source_place place = source_place::here())
{
    log_failure(error, place);
    return false;
}

} // namespace pvx::ui
