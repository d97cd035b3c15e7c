// The extension module "command": the browser's variables, and pages that run other pages.
#include "browser/browser_object.h"
#include "browser/http/failure_log.h"
#include "browser/http/form.h"
#include "browser/page/load.h"
#include "browser/page/run.h"
#include "browser/page/text.h"
#include "browser/params.h"
#include "runtime/log.h"

namespace pvx::ui {
namespace {

constexpr std::size_t max_variables_length = 127;
constexpr std::size_t max_bindings = 8;

std::optional<std::string> variable_name(const page_element& element)
{
    for (std::string_view key : {"name", "var"}) {
        if (const auto name = attribute(element, key))
            return cut_text(*name, max_name_length);
    }
    return std::nullopt;
}

bool ext_command_init(browser& /*b*/, const page_element& /*element*/)
{
    return true;
}

bool set(browser& b, const page_element& element)
{
    const auto name = variable_name(element);
    if (!name)
        return failed(EINVAL);
    const auto given = attribute(element, "value");
    const std::string value = given ? cut_text(*given, max_value_length)
                                    : mxmltree_gettext2(b, element, max_value_length);
    dlog("add param(%s, %s)\n", *name, value);

    std::string variables = b.variables;
    url_add_param(variables, form_encode(*name), form_encode(value));
    if (variables.size() > max_variables_length)
        return failed(ENOBUFS);
    b.variables = std::move(variables);
    return true;
}

bool del(browser& b, const page_element& element)
{
    if (const auto name = variable_name(element))
        url_del_param(b.variables, form_encode(*name));
    else
        b.variables.clear();
    return true;
}

bool exec(browser& b, const page_element& element)
{
    const auto address = attribute(element, "page");
    if (!address)
        return failed(EINVAL);
    page_element page = mxmltree_load_buf(b, *address);
    if (!page)
        return failed();

    const auto event = attribute(element, "event");
    if (!event) {
        process_common(b, page);
        return true;
    }
    if (b.bindings.size() == max_bindings) {
        print_error("Too Many Exec Node with Event\n");
        return failed(ENOBUFS);
    }
    b.bindings.push_back({cut_text(*event, max_name_length), std::move(page)});
    return true;
}

constexpr browser_ext_method ext_command_methods[] = {
    {"init", ext_command_init},
    {"set", set},
    {"del", del},
    {"exec", exec},
};

} // namespace

const browser_ext ext_command{"command", ext_command_methods};

} // namespace pvx::ui
