#include "browser/navigation.h"

#include "browser/browser_object.h"
#include "browser/http/failure_log.h"
#include "browser/http/form.h"
#include "browser/page/actions.h"
#include "browser/page/run.h"
#include "browser/page/text.h"
#include "browser/params.h"
#include "browser/states.h"
#include "runtime/app.h"
#include "runtime/log.h"

namespace pvx::ui {
namespace {

constexpr std::size_t max_address_length = 129;
constexpr std::size_t max_url_params_length = 63;
constexpr seconds error_screen_time = 3s;
constexpr std::string_view page_suffix = ".xml";

void run_entry(browser& b, const std::string& entry, history_fill fill)
{
    if (!browser_exec_buf(b, entry, fill))
        browser_error_page(b, "IN ERROR STATE");
}

bool request(browser& b, http_method method, page_address address, history_fill fill)
{
    if (!address && b.action.empty()) {
        b.message = "Lost action file";
        browser_error_page(b);
        return true;
    }
    const std::string_view target = address.value_or(b.action);
    if (target.size() > max_address_length)
        return failed(ENAMETOOLONG);
    run_entry(b, page_entry(method, target), fill);
    return true;
}

/// A bare name is looked for beside the default page.
bool add_default_directory(browser& b)
{
    if (contains(b.action, "/"))
        return true;
    if (b.default_page.empty()) {
        print_error("No Path for the Openning File\n");
        return false;
    }
    if (!contains(b.default_page, "/")) {
        print_error("No Specified Path for File\n");
        return false;
    }
    b.action = format("%s/%s", directory_of(b.default_page), b.action);
    return true;
}

/// Going back from the first page, where the action's last segment says what happens.
bool leave_first_page(browser& b)
{
    const std::string segment(last_segment_of(b.action));
    const bool exits = segment.starts_with("exit");
    const bool closes = segment.starts_with("close");
    const std::string& current_name = bstack_current_name(b.history);

    if (exits || closes ? contains(segment, ".") : current_name.ends_with(segment))
        return browser_get_page(b, std::nullopt);
    if (closes) {
        browser_close(b);
        return true;
    }
    if (!exits)
        print_error("p=(%s) current_name=(%s)\n", segment, current_name);
    browser_exit(b);
    return true;
}

} // namespace

bool browser_open(browser& b, std::string_view address)
{
    dlog("default-page=(%s) browser-open=(%s)\n", b.default_page, address);
    const std::string decoded = address.empty() ? b.default_page : url_decode(address);
    const auto [page, query, has_query] = split_once(decoded, '?');
    b.action = page;
    b.url_params = cut_text(query, max_url_params_length);
    if (decoded.empty()) {
        print_error("No Specified URL to Open\n");
        return failed(EINVAL);
    }
    if (!add_default_directory(b))
        return false;
    if (!b.action.ends_with(page_suffix))
        b.action += page_suffix;
    b.base_directory = directory_of(b.action);
    return browser_get_page(b, std::nullopt);
}

bool browser_get_page(browser& b, page_address address, history_fill fill)
{
    return request(b, http_method::get, address, fill);
}

bool browser_post_page(browser& b, page_address address, history_fill fill)
{
    return request(b, http_method::post, address, fill);
}

bool browser_current_page(browser& b, bool refill)
{
    return browser_post_page(b, bstack_current_name(b.history),
                             refill ? history_fill::replace : history_fill::none);
}

bool browser_get_page_with_key(browser& b, std::string_view address, std::string_view key)
{
    return browser_get_page(
        b, format("%s%ckey=%s", address, contains(address, "?") ? '&' : '?', form_encode(key)));
}

bool browser_refresh_page(browser& b, std::string_view key)
{
    const auto target = attribute(b.screen.element, "OnKeyPress");
    if (!target)
        return failed(EINVAL);
    if (target->ends_with(page_suffix))
        return browser_get_page_with_key(b, *target, key);
    write_into_file(*target, key);
    return true;
}

bool browser_prev_page(browser& b, history_fill fill)
{
    if (const auto entry = bstack_pop_data(b.history, b.action)) {
        if (b.action.empty())
            b.action = bstack_current_name(b.history);
        run_entry(b, *entry, fill);
        return true;
    }
    if (b.action.empty()) {
        print_error("No Action to Redirect\n");
        browser_exit(b);
        return true;
    }
    return b.history.entries.empty() ? leave_first_page(b) : browser_get_page(b, std::nullopt);
}

void browser_default_page(browser& b)
{
    bstack_clear(b.history);
    const std::string page =
        b.default_page.empty() ? bstack_current_name(b.history) : b.default_page;

    // An error here too would bring the error screen back every three seconds for ever.
    if (page.empty() || !browser_get_page(b, page) || b.screen.kind == screen_kind::error)
        browser_exit(b);
}

void browser_error_page(browser& b, std::string_view state_name)
{
    ++b.pages_left;
    httpcFreeVars(b.http); // they were meant for the page that failed
    if (!b.connected)
        return; // the failing page has closed the browser, and the next opening starts blank
    show_text(b,
              {.kind = screen_kind::error,
               .title = std::string(state_name),
               .timeout = error_screen_time},
              cut_text(b.message, max_screen_text_length));
}

void browser_exit(browser& b)
{
    if (!b.exit_filter) {
        print_error("browser exit: default_page(%s)\n", b.default_page);
        app_quit(b.exit_code);
    }
    browser_close(b);
}

bool browser_add_param(browser& b, std::string_view name, std::string_view value)
{
    const std::string pair = format("%s%s=%s", b.url_params.empty() ? "" : "&", name, value);
    if (b.url_params.size() + pair.size() > max_url_params_length)
        return failed(ENOBUFS);
    b.url_params += pair;
    return true;
}

} // namespace pvx::ui
