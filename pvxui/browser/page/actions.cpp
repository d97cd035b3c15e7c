#include "browser/page/actions.h"

#include "browser/browser_object.h"
#include "browser/http/failure_log.h"
#include "browser/navigation.h"
#include "browser/page/text.h"
#include "browser/senders.h"
#include "browser/states.h"
#include "common/files.h"

#include <algorithm>

namespace pvx::ui {
namespace {

bool process_hidden(browser& b, const page_element& element)
{
    const auto name = attribute(element, "name");
    if (!name)
        return failed(EINVAL);
    httpcPushVar(b.http, cut_text(*name, max_name_length),
                 mxmltree_gettext2(b, element, max_value_length));
    return true;
}

bool process_send(browser& b, const page_element& element)
{
    const auto address = attribute(element, "path");
    if (!address)
        return failed(EINVAL);
    return browser_send_msg(*address, mxmltree_gettext2(b, element, max_value_length));
}

bool process_write(browser& b, const page_element& element)
{
    if (const auto path = attribute(element, "path"))
        write_into_file(*path, mxmltree_gettext2(b, element, max_screen_text_length));
    else
        log_failure(EINVAL);
    return true;
}

/// With a time-out, the element's text is shown first and its state does the leaving.
bool leave_browser(browser& b, const page_element& element, screen_kind state,
                   void (*leave)(browser&))
{
    b.exit_code = to_int(attribute(element, "code").value_or(""));
    const seconds timeout(to_int(attribute(element, "timeout").value_or("")));
    if (timeout == 0s || !b.visible) {
        leave(b);
        return true;
    }
    ++b.pages_left;
    show_text(b, {.kind = state, .element = element, .title = "EXIT", .timeout = timeout},
              mxmltree_gettext2(b, element, max_screen_text_length));
    return true;
}

bool process_exit(browser& b, const page_element& element)
{
    return leave_browser(b, element, screen_kind::exit, browser_exit);
}

bool process_close(browser& b, const page_element& element)
{
    return leave_browser(b, element, screen_kind::close, browser_close);
}

bool process_cmd(browser& b, const page_element& element)
{
    return ext_call_method(b, ext_command.name, mxmltree_getname(element), element);
}

struct action_processor {
    element_kind kind;
    bool (*process)(browser&, const page_element&);
};

constexpr action_processor action_processors[] = {
    {element_kind::hidden, process_hidden}, {element_kind::send, process_send},
    {element_kind::write, process_write},   {element_kind::exit, process_exit},
    {element_kind::close, process_close},   {element_kind::command, process_cmd},
};

std::optional<std::string_view> method_named_by(const page_element& element)
{
    const std::string_view name = mxmltree_getname(element);
    return name == "operation" || name == "text" ? attribute(element, "method") : name;
}

} // namespace

void write_into_file(std::string_view path, std::string_view text)
{
    // Without waiting: it may be a pipe that nobody reads.
    if (const unique_fd file = open_file(path, O_WRONLY | O_NONBLOCK))
        write_all(file.get(), as_bytes(text));
}

walk_end walk_children(browser& b, const page_element& parent,
                       const std::function<bool(const page_element&)>& visit)
{
    const unsigned before = b.pages_left;
    for (const page_element& child : element_children(parent)) {
        if (!visit(child))
            return walk_end::failed;
        if (b.pages_left != before)
            return walk_end::page_left;
    }
    return walk_end::complete;
}

bool run_if_action(browser& b, const page_element& element)
{
    const auto* found =
        std::ranges::find(action_processors, mxmltree_type(element), &action_processor::kind);
    if (found == std::end(action_processors))
        return false;
    if (!found->process(b, element))
        log_failure();
    return true;
}

bool reject_child(browser& b)
{
    log_failure(EINVAL);
    browser_prev_page(b);
    return false;
}

bool process_ext(browser& b, const page_element& element,
                 const std::function<void(const page_element&)>& called)
{
    const auto module = attribute(element, attribute(element, "module") ? "module" : "type");
    if (!module || is_simple_node(element))
        return failed(EINVAL);

    const auto run_child = [&](const page_element& child) {
        const element_kind kind = mxmltree_type(child);
        if (kind != element_kind::command && kind != element_kind::text)
            return run_if_action(b, child) || reject_child(b);

        const auto method = method_named_by(child);
        if (!method || !ext_call_method(b, *module, *method, child))
            return failed(EINVAL);
        if (called)
            called(child);
        return true;
    };
    return walk_children(b, element, run_child) != walk_end::failed;
}

} // namespace pvx::ui
