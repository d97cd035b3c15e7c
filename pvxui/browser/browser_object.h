// The browser's data, shared by its parts: navigation.h finds the next page, page/ loads and runs
// it, and states.h shows it and takes the user's keys.
#pragma once

#include "browser/browser.h"
#include "browser/display/ui_state.h"
#include "browser/extensions.h"
#include "browser/history.h"
#include "browser/http/httpc.h"
#include "browser/page/tree.h"

namespace pvx::ui {

enum class screen_kind { none, menu, display, edit, error, close, exit };

struct edit_field {
    page_element element; // none for the one field of an edit without fields
    std::string label;
    std::string value;
    secrecy kind = secrecy::open;
};

/// What is being shown. It is replaced whole, and only by a page that shows something.
struct browser_screen {
    screen_kind kind = screen_kind::none;
    page_element element; // whose attributes say where events lead
    std::string title;
    std::string id; // the default name of its choices and inputs
    ui_timeout timeout;

    std::vector<page_element> items; // of a menu
    std::vector<edit_field> fields;  // of an edit
    std::size_t current_field = 0;
};

/// A page of commands that waits for an event.
struct browser_event {
    std::string name;
    page_element page;
};

using browser_state = std::vector<ui_state_event<browser>>;

struct browser : ui_client {
    browser(std::string_view host, std::uint16_t port);

    bool exit_filter = false;
    bool connected = false; // from show or hide to close
    bool visible = false;
    int exit_code = 0;

    httpc http;          // also gathers the form variables of the next request
    std::string message; // of the error screen

    std::string default_page;
    std::string base_directory; // of the page last loaded; relative addresses begin here
    std::string action;         // where the current page posts, and where "back" leads
    std::string url_params;     // of the address that opened the browser, decoded
    std::string variables;      // a parameter list, encoded as it goes into every request
    bstack history;

    browser_screen screen;
    std::vector<browser_event> bindings;
    std::vector<const browser_ext*> ext_modules;

    /// Copies of the tables, since a handler can be replaced.
    browser_state menu_state;
    browser_state display_state;
    browser_state edit_state;

    /// Counts the times that a page was left, by whatever way. Whoever calls something that may
    /// leave the page compares it afterwards, and stops when it has changed.
    unsigned pages_left = 0;
    int nesting = 0; // of pages that run pages
};

} // namespace pvx::ui
