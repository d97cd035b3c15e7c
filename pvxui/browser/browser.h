// The page browser as the phone logic sees it. The phone's menus are XML pages on a web server
// (docs/page-language.md); the browser shows them on a screen of its own, above the phone's, until
// a page or the user leaves it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace pvx::ui {

struct browser;

struct browser_deleter {
    void operator()(browser* which) const;
};

using browser_handle = std::unique_ptr<browser, browser_deleter>;

/// A closed browser for the server at host and port (127.0.0.1 and 6900 where they are left out).
/// The default page, if there is one, is where errors lead.
browser_handle browser_create(std::string_view host, std::uint16_t port,
                              std::string_view default_page = {});

/// From now on leaving the browser only closes it, and does not end the program.
void browser_filter_exit(browser& b);

/// Opens the page in place of any that is shown. A page that cannot be fetched shows the error
/// screen; false is for an address that names no page, and leaves the browser closed.
bool browser_show(browser& b, std::string_view address);

/// Runs the page without drawing it.
bool browser_hide(browser& b, std::string_view address);

void browser_close(browser& b);
void browser_close_if_it_opened(browser& b);

} // namespace pvx::ui
