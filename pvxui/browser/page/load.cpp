#include "browser/page/load.h"

#include "browser/browser_object.h"
#include "browser/http/failure_log.h"
#include "browser/http/form.h"
#include "browser/params.h"

#include <algorithm>

namespace pvx::ui {
namespace {

constexpr std::string_view address_entry_start = "URL";
constexpr std::string_view get_entry_start = "URL:GET:";
constexpr std::string_view post_entry_start = "URL:POST:";
constexpr std::string_view connection_failed = "Connection failed";

struct fetched_page {
    std::string text;
    bool came_at_once = false; // whole, in the read that brought the head
};

std::nullopt_t give_up(browser& b, std::string_view message,
                       source_place place = source_place::here())
{
    log_failure(errno, place);
    b.message = message;
    return std::nullopt;
}

std::string page_error(const browser& b)
{
    return format("%s error", b.action);
}

/// Gives the address an absolute path. One that has it already sets the base for those to come.
std::optional<http_url> resolve(browser& b, std::string_view address)
{
    auto url = httpcParseURL(address);
    if (!url)
        return give_up(b, connection_failed);
    if (url->path.starts_with('/'))
        b.base_directory = directory_of(url->path);
    else
        url->path = format("%s/%s", b.base_directory, url->path);
    return url;
}

std::optional<fetched_page> read_body(browser& b, httpc& client)
{
    fetched_page page{{}, client.response.ended};
    while (const auto piece = httpcRecvResponse(client, max_page_size)) {
        const auto [text, rest, ends_here] = split_once(*piece, '\0');
        page.text += text;
        if (page.text.size() > max_page_size) {
            errno = EFBIG;
            return give_up(b, page_error(b));
        }
        if (piece->empty() || ends_here)
            return page;
    }
    return give_up(b, connection_failed);
}

std::optional<fetched_page> request_page(browser& b, httpc& client, http_method method,
                                         std::string_view path)
{
    httpcSetContentType(client, method == http_method::post ? form_content_type : "");
    if (!httpcInitRequest(client, method, path) || !httpcSendRequest(client) ||
        !httpcGetResponse(client))
        return give_up(b, connection_failed);
    if (client.response.status != http_ok)
        return give_up(b, client.response.reason);
    return read_body(b, client);
}

/// Sends the form variables gathered so far, to whichever server is named.
std::optional<fetched_page> fetch(browser& b, http_method method, const http_url& url)
{
    if (!url.is_local()) {
        httpc other_server(url.host, url.port);
        other_server.vars = std::exchange(b.http.vars, {});
        return request_page(b, other_server, method, url.path);
    }
    auto page = request_page(b, b.http, method, url.path);
    b.http.connection.reset();
    httpcFreeVars(b.http);
    return page;
}

/// A small page that cannot depend on variables is kept itself, and any other as its address.
std::string history_entry(const browser& b, const http_url& url, const fetched_page& page)
{
    if (page.came_at_once && b.variables.empty() && !page.text.empty() &&
        page.text.size() <= bstack::max_data_length && !page.text.starts_with(address_entry_start))
        return page.text;
    return page_entry(http_method::get,
                      url.is_local() ? url.path : format("%s:%d%s", url.host, url.port, url.path));
}

void record(browser& b, const http_url& url, const fetched_page& page, history_fill fill)
{
    const std::string_view name = split_once(url.path, '?').before;
    if (fill == history_fill::push)
        bstack_push_data(b.history, name, history_entry(b, url, page));
    else if (fill == history_fill::replace)
        bstack_set_data(b.history, name, history_entry(b, url, page));
}

page_element parse(browser& b, const std::string& text)
{
    page_element root = parse_page(text);
    if (!root) {
        errno = EBADMSG;
        give_up(b, page_error(b));
    }
    return root;
}

page_element load_address(browser& b, http_method method, std::string_view address,
                          history_fill fill)
{
    auto url = resolve(b, address);
    if (!url)
        return nullptr;
    for (std::string_view pair : words(b.variables, "&")) {
        const auto [name, value, found] = split_once(pair, '=');
        url_add_param(url->path, name, value);
    }
    const auto page = fetch(b, method, *url);
    if (!page)
        return nullptr;
    record(b, *url, *page, fill);
    return parse(b, page->text);
}

} // namespace

std::string page_entry(http_method method, std::string_view address)
{
    return format("%s%s", method == http_method::post ? post_entry_start : get_entry_start,
                  address);
}

page_element browser_load_buf(browser& b, const std::string& entry, history_fill fill)
{
    if (entry.starts_with(get_entry_start))
        return load_address(b, http_method::get, entry.substr(get_entry_start.size()), fill);
    if (entry.starts_with(post_entry_start))
        return load_address(b, http_method::post, entry.substr(post_entry_start.size()), fill);
    b.base_directory = directory_of(bstack_current_name(b.history));
    return parse(b, entry);
}

page_element mxmltree_load_buf(browser& b, std::string_view address)
{
    const auto url = resolve(b, address);
    const auto page = url ? fetch(b, http_method::get, *url) : std::nullopt;
    return page ? parse(b, page->text) : nullptr;
}

split_response parse_mxmlbuf(std::string_view response)
{
    if (!response.starts_with("HTTP/"))
        return {};
    const std::string_view status_line = trim(split_once(response, '\n').before);
    const auto [status, reason, found] = split_once(split_once(status_line, ' ').after, ' ');
    if (to_int(status) != http_ok)
        return {false, std::string(reason)};

    const std::size_t empty_line = std::min(response.find("\n\n"), response.find("\n\r\n"));
    if (empty_line == std::string_view::npos)
        return {false, "HTTP response error!\n"};
    return {true, std::string(split_once(response.substr(empty_line + 1), '\n').after)};
}

} // namespace pvx::ui
