// The callbacks that the event loop is running just now, for whoever looks with a debugger.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace pvx::ui {

/// An entry of the logged-call stack for as long as it lives.
struct logged_call {
    logged_call(std::string_view callback_name, std::uintptr_t callback_address);
    logged_call(const logged_call&) = delete;
    ~logged_call();

    std::string_view name;
    std::uintptr_t address;
    const logged_call* outer;
};

/// Calls a copy of the callback, which may therefore destroy the original.
template <class... Args>
void run_logged(std::string_view name, const std::function<void(Args...)>& callback, Args... args)
{
    const logged_call entry(name, reinterpret_cast<std::uintptr_t>(&callback));
    if (const auto copy = callback)
        copy(args...);
}

/// Writes the stack to standard error, innermost first.
void __debug_dump_logged_call_stack();

} // namespace pvx::ui
