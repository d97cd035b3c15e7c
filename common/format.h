// printf's notation without its dangers. The phone's messages, logs and translations are written as
// printf formats; here the arguments carry their types, the result is a string, and a literal
// format that does not fit its arguments does not compile.
//
// Understood: %s %d %i %u %x %X %c %p %m %%, the flags '-' and '0', a width and a precision.
// Length modifiers are accepted and unnecessary.
#pragma once

#include "common/text.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace pvx {

/// One argument of a format: a text, a number or an address.
struct format_arg {
    template <class T>
    static constexpr bool is_text_type = std::is_convertible_v<const T&, std::string_view>;

    template <class T>
    format_arg(const T& value) : is_text(is_text_type<T>)
    {
        if constexpr (std::is_convertible_v<const T&, const char*>) {
            text = text_of(value);
        } else if constexpr (is_text_type<T>) {
            text = value;
        } else if constexpr (std::is_pointer_v<T>) {
            number = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(value));
        } else {
            static_assert(std::is_integral_v<T> || std::is_enum_v<T>);
            number = static_cast<std::int64_t>(value); // NOLINT(bugprone-signed-char-misuse)
            size = sizeof(T);
        }
    }

    std::string_view text;
    std::int64_t number = 0;
    std::uint8_t size = sizeof(number);
    bool is_text;
};

/// Formats with a format that is only known at run time, such as a translation. A conversion
/// without an argument writes nothing, and one of the wrong kind writes the argument as it is.
std::string vformat(std::string_view pattern, std::span<const format_arg> args);

/// The same, appended to a text that is already there.
void vformat_to(std::string& out, std::string_view pattern, std::span<const format_arg> args);

namespace detail {

// Never defined: reaching it in a constant expression is the compiler's error message.
void format_does_not_fit_its_arguments();

consteval void check_format(std::string_view pattern, std::span<const bool> is_text)
{
    std::size_t used = 0;
    for (auto at = pattern.find('%'); at != std::string_view::npos;
         at = pattern.find('%', at + 1)) {
        at = pattern.find_first_not_of("-.0123456789hlz", at + 1);
        const char conversion = pattern.at(at);
        if (conversion == '%' || conversion == 'm')
            continue;
        if (used == is_text.size() || is_text[used] != (conversion == 's'))
            format_does_not_fit_its_arguments();
        ++used;
    }
    if (used != is_text.size())
        format_does_not_fit_its_arguments();
}

template <class... Args>
struct checked_format {
    consteval checked_format(const char* literal) : pattern(literal)
    {
        check_format(pattern, std::array<bool, sizeof...(Args)>{format_arg::is_text_type<Args>...});
    }

    std::string_view pattern;
};

} // namespace detail

/// A literal format, checked against the argument types.
template <class... Args>
using format_string = detail::checked_format<std::type_identity_t<Args>...>;

template <class... Args>
std::string format_unchecked(std::string_view pattern, const Args&... args)
{
    return vformat(pattern, std::array<format_arg, sizeof...(Args)>{args...});
}

template <class... Args>
std::string format(format_string<Args...> literal, const Args&... args)
{
    return format_unchecked(literal.pattern, args...);
}

/// Where a log line comes from. As a default argument, here() names the caller.
struct source_place {
    static constexpr source_place here(const char* file = __builtin_FILE(),
                                       int line = __builtin_LINE(),
                                       const char* function = __builtin_FUNCTION())
    {
        return {file, line, function};
    }

    /// The source file's name without its folders.
    std::string_view file() const
    {
        const std::string_view whole = path;
        return whole.substr(whole.rfind('/') + 1);
    }

    const char* path;
    int line;
    const char* function;
};

namespace detail {

template <class... Args>
struct placed_format : checked_format<Args...> {
    consteval placed_format(const char* literal, source_place caller = source_place::here())
        : checked_format<Args...>(literal), place(caller)
    {
    }

    source_place place;
};

} // namespace detail

/// A literal format that also remembers where it was written, for the logs.
template <class... Args>
using log_format = detail::placed_format<std::type_identity_t<Args>...>;

} // namespace pvx
