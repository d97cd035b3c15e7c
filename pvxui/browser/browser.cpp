#include "browser/browser.h"

#include "browser/browser_object.h"
#include "browser/http/failure_log.h"
#include "browser/http/form.h"
#include "browser/navigation.h"
#include "browser/states.h"

namespace pvx::ui {
namespace {

constexpr std::uint16_t default_server_port = 6900;

bool open_or_close(browser& b, std::string_view address)
{
    b.connected = true;
    const bool opened = browser_open(b, address) || failed();

    // Without a state the browser would lie over the phone's screen and take no key.
    if (!opened || b.screen.kind == screen_kind::none)
        browser_close_if_it_opened(b);
    return opened;
}

} // namespace

browser::browser(std::string_view host, std::uint16_t port) : http(host, port)
{
    install_states(*this);
    browser_register_ext(*this, ext_command);
}

void browser_deleter::operator()(browser* which) const
{
    std::default_delete<browser>()(which);
}

browser_handle browser_create(std::string_view host, std::uint16_t port,
                              std::string_view default_page)
{
    print_error("create uri=(%s)\n", default_page);
    auto b = std::make_unique<browser>(host.empty() ? local_web_host : host,
                                       port == 0 ? default_server_port : port);
    b->default_page = url_decode(default_page);
    b->action = b->default_page;
    return browser_handle(b.release());
}

void browser_filter_exit(browser& b)
{
    b.exit_filter = true;
}

bool browser_show(browser& b, std::string_view address)
{
    browser_close_if_it_opened(b);
    b.visible = true;
    ui_client_open(b); // a page's commands are worth running without a display too
    return open_or_close(b, address);
}

bool browser_hide(browser& b, std::string_view address)
{
    browser_close_if_it_opened(b);
    return open_or_close(b, address);
}

void browser_close(browser& b)
{
    print_error("browser close: default_page(%s)\n", b.default_page);
    ++b.pages_left;
    b.history = {};
    b.screen = {};
    b.bindings.clear();
    ui_client_close(b);
    b.visible = false;
    b.connected = false;
    httpcFreeVars(b.http);
    httpcFreeHeaders(b.http);
}

void browser_close_if_it_opened(browser& b)
{
    if (b.connected)
        browser_close(b);
}

} // namespace pvx::ui
