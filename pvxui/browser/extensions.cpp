#include "browser/extensions.h"

#include "browser/browser_object.h"
#include "common/console.h"

#include <algorithm>

namespace pvx::ui {
namespace {

constexpr std::size_t max_modules = 16;

} // namespace

bool browser_register_ext(browser& b, const browser_ext& module)
{
    if (b.ext_modules.size() == max_modules) {
        print_error("Too Many Modules\n");
        return false;
    }
    b.ext_modules.push_back(&module);
    if (!module.methods.empty())
        module.methods.front().call(b, nullptr);
    return true;
}

bool browser_unregister_ext(browser& b, const browser_ext& module)
{
    if (std::erase(b.ext_modules, &module) > 0)
        return true;
    print_error("No Such Module\n");
    return false;
}

bool ext_call_method(browser& b, std::string_view module, std::string_view method,
                     const page_element& element)
{
    const auto found = std::ranges::find(b.ext_modules, module, &browser_ext::name);
    if (found == b.ext_modules.end()) {
        print_error("No Module: \"%s\"\n", module);
        return false;
    }
    const auto methods = (*found)->methods;
    const auto row = std::ranges::find(methods, method, &browser_ext_method::name);
    if (row == methods.end()) {
        print_error("No Method \"%s\" in Module \"%s\"\n", method, module);
        return false;
    }
    return row->call(b, element);
}

} // namespace pvx::ui
