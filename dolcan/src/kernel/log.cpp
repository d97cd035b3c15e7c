#include "kernel/log.h"

#include "common/console.h"

#include <charconv>

namespace pvx::dolcan {
namespace {

constexpr std::string_view bright_green = "\033[1;32m";
constexpr std::string_view bright_red = "\033[1;31m";
constexpr std::string_view normal = "\033[0m";

void append_number(std::string& out, int number)
{
    std::array<char, 12> digits;
    out.append(digits.data(), std::to_chars(digits.begin(), digits.end(), number).ptr);
}

} // namespace

void log_write(const source_place& place, log_colour colour, std::string_view pattern,
               std::span<const format_arg> args)
{
    // A line is made in the same buffer each time: the log is written on every path of a call.
    static std::string line;
    line.clear();
    const bool red = colour == log_colour::red;
    line += bright_green;
    line += place.file();
    line += ':';
    append_number(line, place.line);
    line += ':';
    line += place.function;
    line += "():";
    line += red ? bright_red : normal;
    vformat_to(line, pattern, args);
    if (red)
        line += normal;
    line += '\n';
    write_error(line);
}

} // namespace pvx::dolcan
