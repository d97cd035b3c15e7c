/*
 * Plays canned HTTP answers to the program under test, without waiting for it. A script is stored
 * per path; each serve() accepts whoever has connected, reads what has arrived, and once a request
 * is whole copies its script into the connection, from which this and later calls send as much as
 * the socket takes. Because of the copy, changing a script does not touch an answer under way. A
 * transfer moves on only when serve() is called again.
 */
#include "tests/support/scripted_web_server.h"

#include "common/format.h"
#include "tests/support/stream_reading.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

namespace pvx::test {
namespace {

/// Nothing while some of the request is still to come.
std::optional<scripted_web_server::request> parse_request(const std::string& text)
{
    constexpr std::string_view end_of_head = "\r\n\r\n";
    const std::size_t head_size = text.find(end_of_head);
    if (head_size == std::string::npos)
        return std::nullopt;

    const auto lines = words(std::string_view(text).substr(0, head_size), "\r\n");
    std::size_t length = 0;
    for (std::string_view line : lines) {
        if (istarts_with(line, "Content-Length:"))
            length = to_int(split_once(line, ':').after);
    }
    // substr gives fewer bytes when the body is not all here yet: with a Content-Length of 10 and
    // 4 bytes after the blank line, 4 < 10 and the caller tries again later. Without that header
    // the length is 0, and the blank line completes the request.
    const std::string body = text.substr(head_size + end_of_head.size(), length);
    if (body.size() < length)
        return std::nullopt;

    const auto first_line = split(lines.at(0), ' ');
    EXPECT_EQ(first_line.size(), 3U) << lines[0];
    return {{std::string(first_line.at(0)), std::string(first_line.at(1)), body, text}};
}

} // namespace

scripted_web_server::scripted_web_server(role what)
    : role_(what), listener_(open_socket(AF_INET, SOCK_STREAM))
{
    // What the kernel holds back for a real millisecond would come after a stepped time-out.
    set_socket_option(listener_.get(), IPPROTO_TCP, TCP_NODELAY, 1);
    set_socket_option(listener_.get(), SOL_SOCKET, SO_REUSEADDR, 1);
    EXPECT_TRUE(bind_socket(listener_.get(), ipv4_endpoint{ipv4_loopback, 0}));
    EXPECT_EQ(::listen(listener_.get(), SOMAXCONN), 0);
    // Port 0 let the kernel choose, so the number is known only after the bind.
    port_ = local_address(listener_.get()).value().ipv4().value().port;
    if (role_ == role::local_server)
        ::setenv("PVX_HTTP_PORT", std::to_string(port_).c_str(), 1);
}

scripted_web_server::~scripted_web_server()
{
    if (role_ == role::local_server)
        ::unsetenv("PVX_HTTP_PORT");
}

void scripted_web_server::page(const std::string& path, std::string_view body)
{
    // The body is appended after formatting, so percent signs in it stay as they are.
    answer(path, format("HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n", body.size()).append(body));
}

void scripted_web_server::answer(const std::string& path, std::string_view text)
{
    scripts_[path] = {std::string(text), {}, true};
}

void scripted_web_server::never_answer(const std::string& path)
{
    // With no text, no filler and no closing, the connection stays until the client or stop()
    // closes it.
    answer_without_end(path, "", "");
}

void scripted_web_server::answer_without_end(const std::string& path, std::string_view start,
                                             std::string_view filler)
{
    scripts_[path] = {std::string(start), std::string(filler), false};
}

void scripted_web_server::stop()
{
    connections_.clear();
    listener_ = open_socket(AF_INET, SOCK_STREAM);

    // Bound and not listening: the port stays ours, so no other test's server can turn up on it.
    set_socket_option(listener_.get(), SOL_SOCKET, SO_REUSEADDR, 1);
    bind_socket(listener_.get(), ipv4_endpoint{ipv4_loopback, port_});
}

void scripted_web_server::serve()
{
    while (unique_fd socket = accept_socket(listener_.get()))
        connections_.push_back({std::move(socket), {}, {}});
    for (connection& client : connections_)
        serve(client);
    // Done after the loop, since erasing inside it would invalidate its iterators.
    std::erase_if(connections_, [](const connection& client) { return !client.socket; });
}

void scripted_web_server::serve(connection& client)
{
    const bool still_open = read_waiting(client.socket.get(), client.received);
    // A connection carries one request. Once it has its answer the text is not parsed again, or
    // each call would record the same request anew.
    if (const auto asked = client.rest ? std::nullopt : parse_request(client.received)) {
        requests_.push_back(*asked);
        const auto found = scripts_.find(std::string(split_once(asked->target, '?').before));
        client.rest = found != scripts_.end() ? found->second
                                              : script{"HTTP/1.0 404 Not Found\r\n\r\n", {}, true};
    }

    if (auto& rest = client.rest) {
        if (rest->text.empty())
            rest->text = rest->filler;
        // Only what the kernel took is dropped; the rest goes out on the next call.
        if (const ssize_t sent = send_to(client.socket.get(), as_bytes(rest->text)); sent > 0)
            rest->text.erase(0, sent);
    }
    // The end of the stream counts only here, so a request that arrives together with it is still
    // recorded.
    if (!still_open || (client.rest && client.rest->closes && client.rest->text.empty()))
        client.socket.reset();
}

std::vector<std::string> scripted_web_server::take_requests()
{
    std::vector<std::string> lines;
    // The exchange leaves the list empty for the next call. Trimming removes the space that an
    // empty body leaves behind the target.
    for (const request& each : std::exchange(requests_, {}))
        lines.emplace_back(trim(format("%s %s %s", each.method, each.target, each.body)));
    return lines;
}

} // namespace pvx::test
