#include "browser/page/screens.h"

#include "browser/browser_object.h"
#include "browser/edit_form.h"
#include "browser/http/failure_log.h"
#include "browser/page/actions.h"
#include "browser/page/text.h"
#include "browser/states.h"

#include <algorithm>

namespace pvx::ui {
namespace {

constexpr std::size_t max_menu_items = 100;
constexpr std::size_t max_edit_fields = 49;

std::string short_attribute(const page_element& element, std::string_view name)
{
    return cut_text(attribute(element, name).value_or(""), max_name_length);
}

std::optional<browser_screen> parse_common_header(browser& b, const page_element& element)
{
    const auto action = attribute(element, "action");
    b.action = action.value_or("");

    // A page in the server's top folder has an empty base directory too, but it has a name.
    if (!action && b.base_directory.empty() && bstack_current_name(b.history).empty()) {
        print_error("No Specified Path for File\n");
        return std::nullopt;
    }

    browser_screen screen{.element = element,
                          .title = short_attribute(element, "title"),
                          .id = short_attribute(element, "id")};
    if (const auto timeout = attribute(element, "timeout"))
        screen.timeout = seconds(to_int(*timeout));
    return screen;
}

bool room_for_item(std::size_t count, std::size_t most)
{
    if (count == most)
        print_error("Too many items\n");
    return count < most;
}

walk_end process_menu(browser& b, browser_screen screen)
{
    std::vector<std::string> lines{screen.title};
    const walk_end end = walk_children(b, screen.element, [&](const page_element& child) {
        if (mxmltree_type(child) != element_kind::item)
            return run_if_action(b, child) || reject_child(b);
        if (!room_for_item(screen.items.size(), max_menu_items))
            return false;
        screen.items.push_back(child);
        lines.push_back(mxmltree_gettext2(b, child, max_item_length));
        return true;
    });
    if (end == walk_end::complete)
        show_menu(b, std::move(screen), lines);
    return end;
}

walk_end process_display(browser& b, browser_screen screen)
{
    std::string text;
    if (is_simple_node(screen.element))
        text = mxmltree_gettext2(b, screen.element, max_line_length);

    const auto add_line = [&](const page_element& line) {
        text = cut_text(text + mxmltree_gettext2(b, line, max_line_length) + "\r\n",
                        max_screen_text_length);
    };
    const walk_end end = walk_children(b, screen.element, [&](const page_element& child) {
        const element_kind kind = mxmltree_type(child);
        if (kind == element_kind::text)
            add_line(child);
        else if (kind != element_kind::ext)
            run_if_action(b, child);
        else if (!process_ext(b, child, add_line))
            log_failure();
        return true;
    });
    if (end == walk_end::complete)
        show_text(b, std::move(screen), text);
    return end;
}

/// The element is an input, a passwd, or none for an edit that is its own field.
edit_field make_field(const browser& b, const browser_screen& screen, const page_element& element)
{
    edit_field field{element, screen.id.empty() ? screen.title : screen.id};
    for (std::string_view source : {"id", "title"}) {
        if (attribute(element, source))
            field.label = short_attribute(element, source);
    }
    if (element && mxmltree_type(element) == element_kind::passwd)
        field.kind = secrecy::secret;
    else
        field.value = mxmltree_gettext2(b, element ? element : screen.element, max_value_length);
    return field;
}

walk_end process_edit(browser& b, browser_screen screen)
{
    const walk_end end = walk_children(b, screen.element, [&](const page_element& child) {
        const element_kind kind = mxmltree_type(child);
        if (kind == element_kind::input || kind == element_kind::passwd) {
            if (!room_for_item(screen.fields.size(), max_edit_fields))
                return false;
            screen.fields.push_back(make_field(b, screen, child));
            return true;
        }
        if (run_if_action(b, child))
            return true;
        httpcFreeVars(b.http);
        return reject_child(b);
    });
    if (end == walk_end::complete) {
        if (screen.fields.empty())
            screen.fields.push_back(make_field(b, screen, nullptr));
        show_form(b, std::move(screen));
    }
    return end;
}

struct screen_processor {
    element_kind element;
    screen_kind screen;
    walk_end (*process)(browser&, browser_screen);
};

constexpr screen_processor screen_processors[] = {
    {element_kind::menu, screen_kind::menu, process_menu},
    {element_kind::display, screen_kind::display, process_display},
    {element_kind::edit, screen_kind::edit, process_edit},
};

} // namespace

std::optional<screen_result> run_if_screen(browser& b, const page_element& element)
{
    const auto* found =
        std::ranges::find(screen_processors, mxmltree_type(element), &screen_processor::element);
    if (found == std::end(screen_processors))
        return std::nullopt;

    auto screen = parse_common_header(b, element);
    if (!screen)
        return screen_result::failed;
    if (screen->timeout == 0ms)
        return screen_result::not_shown;

    screen->kind = found->screen;
    const walk_end end = found->process(b, std::move(*screen));
    if (end == walk_end::failed)
        return screen_result::failed;
    return end == walk_end::complete ? screen_result::shown : screen_result::not_shown;
}

} // namespace pvx::ui
