#include "kernel/log.h"

#include "common/console.h"

namespace pvx::dolcan {
namespace {

constexpr std::string_view bright_green = "\033[1;32m";
constexpr std::string_view bright_red = "\033[1;31m";
constexpr std::string_view normal = "\033[0m";

} // namespace

void log_write(const source_place& place, log_colour colour, std::string_view pattern,
               std::span<const format_arg> args)
{
    const std::string text = vformat(pattern, args);
    const bool red = colour == log_colour::red;
    print_error("%s%s:%d:%s():%s%s%s\n", bright_green, place.file(), place.line, place.function,
                red ? bright_red : normal, text, red ? normal : "");
}

} // namespace pvx::dolcan
