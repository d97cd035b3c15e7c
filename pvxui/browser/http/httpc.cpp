// The client's lists and the sending of a request. httpc_response.cpp reads the answer.
#include "browser/http/httpc.h"

#include "browser/http/failure_log.h"
#include "browser/http/form.h"
#include "common/paths.h"
#include "runtime/net.h"

#include <algorithm>

namespace pvx::ui {
namespace {

constexpr duration connect_timeout = 10s;
constexpr duration pause_after_failed_connect = 1s;
constexpr duration write_timeout = 2s;
constexpr int linger_seconds = 5;

constexpr std::size_t form_text_room = 256;
constexpr std::size_t max_content_type_length = 63;
constexpr std::size_t max_list_length = 128; // of the form and of the headers

std::optional<std::string_view> find_value(const std::vector<httpc_var>& list,
                                           std::string_view name)
{
    const auto found = std::ranges::find(list, name, &httpc_var::name);
    if (found == list.end())
        return std::nullopt;
    return found->value;
}

void add_pair(std::vector<httpc_var>& list, httpc_var pair)
{
    pair.name.erase(0, pair.name.find_first_not_of(" \t"));
    if (list.size() == max_list_length) {
        log_failure(ENOBUFS);
    } else if (!find_value(list, pair.name)) {
        list.push_back(std::move(pair));
    }
}

struct form_text {
    std::string sent;
    std::string logged; // with the secrets starred out
};

form_text encode_form(const std::vector<httpc_var>& vars)
{
    form_text form;
    for (const httpc_var& var : vars) {
        if (_encode_contents(var.name, var.value, form.sent, form_text_room))
            form.logged += format("%s%s=%s", form.logged.empty() ? "" : "&", form_encode(var.name),
                                  var.kind == secrecy::secret ? "***" : form_encode(var.value));
    }
    return form;
}

std::string request_line(const httpc& client, std::string_view form)
{
    const std::string path = client.url.path.empty() ? "/" : escape_request_target(client.url.path);
    if (client.method == http_method::post)
        return format("POST %s HTTP/1.0\r\n", path);
    if (form.empty())
        return format("GET %s HTTP/1.0\r\n", path);
    return format("GET %s%c%s HTTP/1.0\r\n", path, contains(path, "?") ? '&' : '?', form);
}

std::string request_text(const httpc& client, std::string_view form)
{
    const std::string_view body = client.method == http_method::post ? form : "";
    std::string text = request_line(client, form) + "Accept: */*\r\nAccept-Language: zh-cn\r\n";
    if (!client.request_content_type.empty())
        text += format("Content-type: %s\r\n", client.request_content_type);
    text += format("Content-Length: %d\r\n", body.size());
    text += format("Host: %s\r\n", blank_controls(client.server.host));
    for (const httpc_var& header : client.headers)
        text += format("%s: %s\r\n", header.name, header.value);
    return text.append("\r\n").append(body);
}

void set_linger(const unique_fd& socket, linger value)
{
    const int error = errno;
    ::setsockopt(socket.get(), SOL_SOCKET, SO_LINGER, &value, sizeof value);
    errno = error;
}

unique_fd connect_to(const host_port& server)
{
    const auto address = gethostaddr(server.host);
    if (!address)
        return {};

    unique_fd socket = open_socket(AF_INET, SOCK_STREAM);
    set_linger(socket, {1, linger_seconds});
    const ipv4_endpoint endpoint{*address, platform_http_port(server.host, server.port)};
    if (connect_socket(socket.get(), endpoint, connect_timeout))
        return socket;

    const int error = errno;
    sleep_for(pause_after_failed_connect);
    errno = error;
    return {};
}

} // namespace

httpc::~httpc()
{
    // A server that has not finished its answer is told with one character that we are leaving.
    if (connection)
        send_to(connection.get(), as_bytes("0"));
}

std::unique_ptr<httpc> httpcOpenClient(std::string_view host, std::uint16_t port)
{
    if (host.empty() || port == 0)
        return nullptr;
    return std::make_unique<httpc>(host, port);
}

bool httpcInitRequest(httpc& client, http_method method, std::string_view url)
{
    auto parsed = httpcParseURL(url);
    client.response = {};
    client.error_text.clear();
    client.method = method;
    client.url = parsed.value_or(http_url{});
    return parsed.has_value();
}

void httpcSetContentType(httpc& client, std::string_view type)
{
    client.request_content_type = blank_controls(type.substr(0, max_content_type_length));
}

void httpcPushVar(httpc& client, std::string_view name, std::string_view value, secrecy kind)
{
    add_pair(client.vars, {std::string(name), std::string(value), kind});
}

void httpcFreeVars(httpc& client)
{
    client.vars.clear();
}

std::optional<std::string_view> httpcGetVar(const httpc& client, std::string_view name)
{
    return find_value(client.vars, name);
}

void httpcAddHeader(httpc& client, std::string_view name, std::string_view value)
{
    add_pair(client.headers, {blank_controls(name), blank_controls(value)});
}

void httpcAddHeaders(httpc& client, std::string_view block)
{
    for (const std::string_view line : words(block, "\r\n")) {
        if (const auto [name, value, found] = split_once(line, ':'); found)
            httpcAddHeader(client, name, trim(value));
    }
}

void httpcFreeHeaders(httpc& client)
{
    client.headers.clear();
}

std::optional<std::string_view> httpcGetHeader(const httpc& client, std::string_view name)
{
    return find_value(client.headers, name);
}

bool httpcSendRequest(httpc& client)
{
    client.response = {};
    client.connection.reset();
    client.connection =
        connect_to(client.url.host == local_web_host ? client.server
                                                     : host_port{client.url.host, client.url.port});
    if (client.connection) {
        const form_text form = encode_form(client.vars);
        const std::string logged_line = request_line(client, form.logged);
        print_error("write(%d, (%s), %d)\n", client.connection.get(), logged_line,
                    logged_line.size());
        if (send_all(client.connection.get(), as_bytes(request_text(client, form.sent)),
                     monotonic_now() + write_timeout))
            return true;
    }
    httpcAbort(client);
    return false;
}

void httpcAbort(httpc& client, source_place place)
{
    log_failure(errno, place);
    client.error_text = format("%m");
    set_linger(client.connection, {}); // or closing would wait for a server that does not read
    client.connection.reset();
}

} // namespace pvx::ui
