// Reading the answer to a request: its head, redirects, and the body.
#include "browser/http/httpc.h"

#include <algorithm>

namespace pvx::ui {
namespace {

constexpr duration read_timeout = 300s;
constexpr std::size_t receive_buffer_size = 1024;
constexpr std::size_t max_line_length = 511;
constexpr std::size_t max_field_length = 127; // of the reason and the content type
constexpr int max_head_lines = 256;
constexpr int max_redirects = 5;

/// One read, appended to the text. A server that stays silent has ended its answer.
bool receive_some(httpc& client, std::string& text, std::size_t most)
{
    const int fd = client.connection.get();
    const instant deadline = monotonic_now() + read_timeout;
    std::array<std::uint8_t, receive_buffer_size> block;
    const byte_span room = byte_span(block).first(std::min(most, block.size()));

    auto received = receive_from(fd, room);
    while (!received && errno == EAGAIN && wait_ready(fd, POLLIN, deadline))
        received = receive_from(fd, room);
    if (!received && errno != ETIMEDOUT)
        return false;

    client.response.ended = !received || received->empty();
    if (received)
        text += as_text(*received);
    return true;
}

/// Fills the buffer when all of it has been handed out and the server has more.
bool refill(httpc& client)
{
    httpc_response& response = client.response;
    if (!httpcGetContent(client).empty())
        return true;
    response.buffer.clear();
    response.position = 0;
    while (!response.ended && response.buffer.size() < receive_buffer_size) {
        if (!receive_some(client, response.buffer, receive_buffer_size - response.buffer.size()))
            return false;
    }
    return true;
}

std::string_view take_buffered(httpc& client, std::size_t most)
{
    const std::string_view piece = httpcGetContent(client).substr(0, most);
    client.response.position += piece.size();
    return piece;
}

/// The rest of a line that is too long is the next line, and the stream's end gives empty ones.
std::optional<std::string> read_line(httpc& client)
{
    std::string line;
    while (refill(client)) {
        // A full line still takes its own end, which would otherwise pass for the head's end.
        const std::string_view next = httpcGetContent(client).substr(0, 1);
        const bool ends = next.empty() || next == "\n";
        const bool full = !ends && line.size() >= max_line_length + (next == "\r" ? 1 : 0);
        if (!full)
            take_buffered(client, 1);
        if (ends || full) {
            std::erase(line, '\r');
            return line;
        }
        line += next;
    }
    return std::nullopt;
}

bool read_status_line(httpc& client)
{
    const auto line = read_line(client);
    if (!line)
        return false;
    const auto [code, reason, has_reason] = split_once(split_once(*line, ' ').after, ' ');
    if (!istarts_with(*line, "HTTP/") || to_int(code) <= 0) {
        errno = EPROTO;
        return false;
    }
    client.response.status = to_int(code);
    client.response.reason = reason.substr(0, max_field_length);
    return true;
}

void record_cookies(httpc& client, std::string_view cookies)
{
    for (std::string_view cookie : split(cookies, ';')) {
        if (const auto [name, value, found] = split_once(cookie, '='); found)
            httpcAddHeader(client, name, value);
    }
}

void take_header(httpc& client, std::string_view line, bool record)
{
    const auto [name, rest, found] = split_once(line, ':');
    const std::string_view value = trim(rest);
    if (!found)
        return;
    if (iequals(name, "Content-Type"))
        client.response.content_type = value.substr(0, max_field_length);
    else if (iequals(name, "Content-Length"))
        client.response.content_length = to_int(value);
    else if (record && iequals(name, "Cookie"))
        record_cookies(client, value);
    else if (record)
        httpcAddHeaders(client, line);
}

bool read_head(httpc& client, bool record)
{
    httpcFreeVars(client);
    httpcFreeHeaders(client);
    if (!read_status_line(client))
        return false;
    for (int count = 0; count < max_head_lines; ++count) {
        const auto line = read_line(client);
        if (!line || line->empty())
            return line.has_value();
        take_header(client, *line, record);
    }
    errno = EMSGSIZE;
    return false;
}

std::optional<std::string> redirect_target(const httpc& client)
{
    const int status = client.response.status;
    if (status != 301 && status != 302 && status != 304)
        return std::nullopt;
    for (const httpc_var& header : client.headers) {
        if (iequals(header.name, "Location"))
            return header.value;
    }
    return std::nullopt;
}

} // namespace

std::optional<int> httpcGetResponse(httpc& client, bool record_headers)
{
    if (client.response.status != 0)
        return client.response.status;

    for (int redirects = 0; read_head(client, record_headers); ++redirects) {
        const auto target = redirect_target(client);
        if (!target)
            return client.response.status;
        if (redirects == max_redirects) {
            errno = ELOOP;
            break;
        }
        if (!httpcInitRequest(client, client.method, *target) || !httpcSendRequest(client))
            break;
    }
    client.response = {};
    httpcAbort(client);
    return std::nullopt;
}

std::optional<std::string_view> httpcRecvResponse(httpc& client, std::size_t most)
{
    if (client.connection && !refill(client)) {
        httpcAbort(client);
        return std::nullopt;
    }
    if (httpcGetContent(client).empty())
        client.connection.reset();
    return take_buffered(client, most);
}

std::optional<std::string> httpcReadResponse(httpc& client, std::size_t most)
{
    std::string piece;
    if (!client.connection || most == 0)
        return piece;
    piece = take_buffered(client, most);
    if (piece.empty() && !client.response.ended && !receive_some(client, piece, most)) {
        httpcAbort(client);
        return std::nullopt;
    }
    if (piece.empty())
        client.connection.reset();
    return piece;
}

std::string_view httpcGetContent(const httpc& client)
{
    return std::string_view(client.response.buffer).substr(client.response.position);
}

} // namespace pvx::ui
