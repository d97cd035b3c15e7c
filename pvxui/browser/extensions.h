// Extension modules: named tables of methods that pages call with the ext element. The module
// "command" is built in, and its methods are also elements of their own.
#pragma once

#include "browser/page/tree.h"

#include <span>

namespace pvx::ui {

struct browser;

struct browser_ext_method {
    std::string_view name;
    bool (*call)(browser&, const page_element&);
};

struct browser_ext {
    std::string_view name;

    /// The first is the initialiser, which registration calls without an element.
    std::span<const browser_ext_method> methods;
};

/// init, set, del and exec.
extern const browser_ext ext_command;

/// The module must outlive its registration. False when there are 16 already.
bool browser_register_ext(browser& b, const browser_ext& module);
bool browser_unregister_ext(browser& b, const browser_ext& module);

/// The method's result; false, with a line on standard error, when there is no such method.
bool ext_call_method(browser& b, std::string_view module, std::string_view method,
                     const page_element& element);

} // namespace pvx::ui
