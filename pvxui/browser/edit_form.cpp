#include "browser/edit_form.h"

#include "browser/display/translate.h"
#include "browser/navigation.h"
#include "browser/page/text.h"
#include "browser/states.h"
#include "common/console.h"

namespace pvx::ui {
namespace {

edit_field& current_field(browser& b)
{
    return b.screen.fields[b.screen.current_field];
}

std::string_view charset_of(const page_element& element,
                            std::string_view otherwise = charset_alphabet)
{
    return attribute(element, "charset").value_or(otherwise);
}

/// Opens the input for the current field and gives its prompt. A password is never shown again.
std::string open_input(browser& b, std::string_view charset)
{
    edit_field& field = current_field(b);
    if (field.kind == secrecy::secret)
        field.value.clear();
    std::string prompt =
        cut_text(format("%s:\n%s", translate(field.label), field.value), max_screen_text_length);
    if (field.kind == secrecy::secret)
        ui_client_input_password(b, prompt, charset, 0);
    else
        ui_client_input(b, prompt, charset, field.value.size());
    return prompt;
}

void print_items(const browser_screen& screen)
{
    int index = 0;
    const auto print_item = [&](std::string_view item) {
        print_error("browser->items[%d]=(%s)\n", index++, item);
    };
    print_item(screen.title);
    for (const edit_field& field : screen.fields) {
        print_item(field.label);
        print_item(field.kind == secrecy::secret ? "***" : field.value);
    }
    print_item(std::to_string(screen.current_field + 1));
}

void ask_field(browser& b, std::size_t index)
{
    b.screen.current_field = index;
    const auto charset = charset_of(current_field(b).element, charset_of(b.screen.element));
    load_screen_state(b, open_input(b, charset));
    print_items(b.screen);
}

/// `unnamed` names the one field of a page that has neither fields nor an id.
bool submit(browser& b, page_address address, std::string_view unnamed)
{
    const browser_screen& screen = b.screen;
    for (const edit_field& field : screen.fields) {
        const std::string_view last_resort = field.element ? field.label : unnamed;
        const std::string_view name =
            attribute(field.element, "id").value_or(screen.id.empty() ? last_resort : screen.id);
        httpcPushVar(b.http, name, field.value, field.kind);
    }
    if (browser_post_page(b, address))
        return true;
    httpcFreeVars(b.http); // or the page before would get the form in its query
    browser_prev_page(b);
    return false;
}

/// False when that was the last field.
bool fill_and_ask_next(browser& b, std::string_view input)
{
    current_field(b).value = cut_text(input, max_value_length);
    const std::size_t next = b.screen.current_field + 1;
    if (next == b.screen.fields.size())
        return false;
    ask_field(b, next);
    return true;
}

} // namespace

void show_form(browser& b, browser_screen screen)
{
    b.screen = std::move(screen);
    if (const page_element& first = current_field(b).element) {
        open_input(b, charset_of(first));
        load_screen_state(b, b.screen.title);
    } else {
        load_screen_state(b, open_input(b, charset_of(b.screen.element)));
    }
}

bool take_field(browser& b, std::string_view input)
{
    return fill_and_ask_next(b, input) || submit(b, attribute(b.screen.element, "OnInput"), "");
}

bool take_empty_field(browser& b)
{
    return fill_and_ask_next(b, "") || submit(b, std::nullopt, "input");
}

bool ask_previous_field(browser& b)
{
    if (b.screen.current_field == 0)
        return false;
    ask_field(b, b.screen.current_field - 1);
    return true;
}

} // namespace pvx::ui
