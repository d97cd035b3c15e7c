#include "browser/states.h"

#include "browser/display/translate.h"
#include "browser/edit_form.h"
#include "browser/navigation.h"
#include "browser/page/run.h"
#include "common/console.h"
#include "runtime/log.h"

#include <algorithm>

namespace pvx::ui {
namespace {

constexpr std::string_view back_address = "%back";

int result_of(bool done)
{
    return done ? 0 : -1;
}

/// A copy, since following it replaces the screen.
std::optional<std::string> target_of(const browser& b, std::string_view event)
{
    const auto address = attribute(b.screen.element, event);
    return address ? std::optional<std::string>(*address) : std::nullopt;
}

void ignore(browser& /*b*/) {}

int stay(browser& b)
{
    load_screen_state(b, b.screen.title);
    return 0;
}

int go_back(browser& b)
{
    return result_of(browser_prev_page(b));
}

/// What most events do: the page bound to the event runs, then the attribute of its name leads on.
int follow(browser& b, std::string_view event, int (*otherwise)(browser&))
{
    if (!process_exec(b, event))
        return 0;
    if (const auto address = target_of(b, event))
        return result_of(browser_get_page(b, *address));
    return otherwise ? otherwise(b) : 0;
}

int follow_if_given(browser& b, std::string_view event, std::string_view /*data*/)
{
    return follow(b, event, nullptr);
}

int follow_or_stay(browser& b, std::string_view event, std::string_view /*data*/)
{
    return follow(b, event, stay);
}

int follow_or_go_back(browser& b, std::string_view event, std::string_view /*data*/)
{
    return follow(b, event, go_back);
}

int get_action_if_given(browser& b, std::string_view event, std::string_view /*data*/)
{
    if (!process_exec(b, event) || !target_of(b, event))
        return 0;
    return result_of(browser_get_page(b, std::nullopt));
}

int on_arrow_key(browser& b, std::string_view /*event*/, std::string_view key)
{
    constexpr std::pair<char, std::string_view> arrows[] = {{'u', "OnUpKeyPress"},
                                                            {'d', "OnDownKeyPress"},
                                                            {'l', "OnLeftKeyPress"},
                                                            {'r', "OnRightKeyPress"}};
    for (const auto& [code, event] : arrows) {
        if (key.starts_with(code))
            return follow(b, event, stay);
    }
    return stay(b);
}

// The escape key goes by two names.

bool run_escape_bindings(browser& b)
{
    return process_exec(b, "OnEsc") && process_exec(b, "OnESCKeyPress");
}

std::optional<std::string> escape_target(const browser& b)
{
    return target_of(b, target_of(b, "OnEsc") ? "OnEsc" : "OnESCKeyPress");
}

int on_escape(browser& b)
{
    if (!run_escape_bindings(b))
        return 0;
    const auto address = escape_target(b);
    return address ? result_of(browser_get_page(b, *address)) : go_back(b);
}

/// The data is the chosen line, or a key, of which only the digits choose.
int on_menu_choice(browser& b, std::string_view /*event*/, std::string_view data)
{
    const int number = to_int(data);
    if (!process_exec(b, "OnMenuChoice") || number <= 0 || number > std::ssize(b.screen.items))
        return 0;

    const page_element item = b.screen.items[number - 1];
    const std::string page_id = std::exchange(b.screen.id, {});
    if (const std::string_view name = attribute(item, "id").value_or(page_id); !name.empty())
        httpcPushVar(b.http, name, attribute(item, "value").value_or(std::to_string(number)));

    const auto address = attribute(attribute(item, "href") ? item : b.screen.element, "href");
    if (address == back_address)
        return go_back(b);
    if (address ? browser_get_page(b, address) : browser_post_page(b, std::nullopt))
        return 0;
    go_back(b);
    return -1;
}

int on_display_key(browser& b, std::string_view event, std::string_view key)
{
    if (!process_exec(b, event))
        return 0;
    const auto address = target_of(b, event);
    if (!address || key.starts_with('A'))
        return stay(b);
    return result_of(browser_get_page_with_key(b, *address, key));
}

int on_display_timeout(browser& b, std::string_view event, std::string_view /*data*/)
{
    checkpoint();
    if (target_of(b, event) != back_address)
        return follow(b, event, go_back);
    return process_exec(b, event) ? go_back(b) : 0;
}

/// The display server does the typing; the page only stays awake.
int on_edit_key(browser& b, std::string_view event, std::string_view /*key*/)
{
    return process_exec(b, event) ? stay(b) : 0;
}

int on_edit_input(browser& b, std::string_view event, std::string_view input)
{
    return process_exec(b, event) ? result_of(take_field(b, input)) : 0;
}

int on_edit_enter(browser& b, std::string_view event, std::string_view /*key*/)
{
    return process_exec(b, event) ? result_of(take_empty_field(b)) : 0;
}

int on_edit_escape(browser& b)
{
    if (!run_escape_bindings(b) || ask_previous_field(b))
        return 0;
    const auto address = escape_target(b);
    return address && browser_get_page(b, *address) ? 0 : go_back(b);
}

void on_error_escape(browser& b)
{
    if (b.history.entries.empty())
        browser_exit(b);
}

void on_exit_text_read(browser& b)
{
    // The action has failed, too, when it leaves this text on the screen.
    const page_element element = b.screen.element;
    const auto address = attribute(element, "action");
    if (!address || !browser_get_page(b, address) || b.screen.element == element)
        browser_exit(b);
}

using row = ui_state_event<browser>;

constexpr row menu_state[] = {
    {"OnHookFlashUp", follow_if_given},
    {"OnHookFlashDown", follow_if_given},
    {"OnSKeyPress", ignore},
    {"OnLRKeyPress", on_arrow_key},
    {"OnUpDownKeyPress", on_arrow_key},
    {"OnMenuChoice", on_menu_choice},
    {"OnKeyPress", on_menu_choice},
    {"OnESCKeyPress", on_escape},
    {"OnTimedOut", follow_or_go_back},
    {"OnMenuKeyPress", follow_or_stay},
};

constexpr row display_state[] = {
    {"OnHookFlashUp", get_action_if_given},
    {"OnHookFlashDown", get_action_if_given},
    {"OnSKeyPress", ignore},
    {"OnLRKeyPress", on_arrow_key},
    {"OnUpDownKeyPress", on_arrow_key},
    {"OnKeyPress", on_display_key},
    {"OnESCKeyPress", on_escape},
    {"OnTimedOut", on_display_timeout},
    {"OnMenuKeyPress", follow_or_stay},
    {"OnEnterKeyPress", follow_or_stay},
};

constexpr row edit_state[] = {
    {"OnHookFlashUp", get_action_if_given},
    {"OnHookFlashDown", get_action_if_given},
    {"OnSKeyPress", ignore},
    {"OnKeyPress", on_edit_key},
    {"OnPoundKeyPress", on_edit_key},
    {"OnCancelKeyPress", on_edit_key},
    {"OnEnterKeyPress", on_edit_enter},
    {"OnInput", on_edit_input},
    {"OnESCKeyPress", on_edit_escape},
    {"OnTimedOut", follow_or_go_back},
    {"OnMenuKeyPress", follow_or_stay},
};

constexpr row error_state[] = {
    {"OnKeyPress", browser_default_page},
    {"OnTimedOut", browser_default_page},
    {"OnMenuKeyPress", browser_default_page},
    {"OnESCKeyPress", on_error_escape},
};

constexpr row close_state[] = {
    {"OnESCKeyPress", browser_close},
    {"OnTimedOut", browser_close},
};

constexpr row exit_state[] = {
    {"OnInput", on_exit_text_read},
    {"OnESCKeyPress", on_exit_text_read},
    {"OnTimedOut", on_exit_text_read},
};

ui_state_table<browser> table_of_screen(const browser& b)
{
    switch (b.screen.kind) {
    case screen_kind::menu:
        return b.menu_state;
    case screen_kind::display:
        return b.display_state;
    case screen_kind::edit:
        return b.edit_state;
    case screen_kind::error:
        return error_state;
    case screen_kind::close:
        return close_state;
    case screen_kind::exit:
        return exit_state;
    case screen_kind::none:
        break;
    }
    return {};
}

} // namespace

void install_states(browser& b)
{
    b.menu_state.assign(std::begin(menu_state), std::end(menu_state));
    b.display_state.assign(std::begin(display_state), std::end(display_state));
    b.edit_state.assign(std::begin(edit_state), std::end(edit_state));
}

bool browser_register_event_callback(browser& b, std::string_view event,
                                     ui_event_handler<browser> handler)
{
    const std::pair<browser_state&, std::string_view> tables[] = {
        {b.menu_state, "Menu"}, {b.display_state, "Display"}, {b.edit_state, "Edit"}};
    bool everywhere = true;
    for (const auto& [table, name] : tables) {
        if (const auto found = std::ranges::find(table, event, &row::name); found != table.end()) {
            found->handler = handler;
        } else {
            print_error("No Event: %s in %s State\n", event, name);
            everywhere = false;
        }
    }
    return everywhere;
}

void show_menu(browser& b, browser_screen screen, menu_lines lines)
{
    b.screen = std::move(screen);
    const std::string_view style = attribute(b.screen.element, "style").value_or("");
    if (iequals(style, "record"))
        ui_client_record_menu(b, lines);
    else if (iequals(style, "pbook"))
        ui_client_pbook_menu(b, lines);
    else
        ui_client_menu(b, lines);
    stay(b);
}

void show_text(browser& b, browser_screen screen, std::string_view text)
{
    b.screen = std::move(screen);
    ui_client_display(b, translate(text));
    stay(b);
}

void load_screen_state(browser& b, std::string_view state_name)
{
    if (b.visible)
        ui_client_load_state(b, state_name, table_of_screen(b), b.screen.timeout);
}

} // namespace pvx::ui
