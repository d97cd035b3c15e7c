#include "browser/senders.h"

#include "browser/http/failure_log.h"
#include "browser/http/url.h"
#include "common/socket.h"

namespace pvx::ui {
namespace {

constexpr duration send_timeout = 2s;

std::optional<int> socket_type_of(std::string_view kind)
{
    if (istarts_with(kind, "STREA") || istarts_with(kind, "TCP"))
        return SOCK_STREAM;
    if (istarts_with(kind, "DGRAM") || istarts_with(kind, "UDP"))
        return SOCK_DGRAM;
    return std::nullopt;
}

std::optional<socket_address> destination_of(std::string_view address)
{
    const auto url = httpcParseURL(address);
    if (!url)
        return std::nullopt;
    if (url->host.starts_with(local_web_host) && url->port == local_web_port)
        return socket_address::for_path(url->path);
    if (const auto host = parse_ipv4(url->host))
        return ipv4_endpoint{*host, url->port};
    return std::nullopt;
}

bool stream_send_msg(const socket_address& destination, byte_view message)
{
    const unique_fd socket = open_socket(destination.family(), SOCK_STREAM);
    return connect_socket(socket.get(), destination, send_timeout) &&
           send_all(socket.get(), message, monotonic_now() + send_timeout);
}

bool dgram_send_msg(const socket_address& destination, byte_view message)
{
    const unique_fd socket = open_socket(destination.family(), SOCK_DGRAM);
    return send_to(socket.get(), message, destination) >= 0;
}

} // namespace

bool browser_send_msg(std::string_view address, std::string_view message)
{
    const auto [kind, rest, has_kind] = split_once(address, ':');
    const auto type = socket_type_of(kind);
    const auto destination = destination_of(rest);
    if (!has_kind || !type || !destination)
        return failed(EINVAL);

    const auto send = *type == SOCK_STREAM ? stream_send_msg : dgram_send_msg;
    return send(*destination, as_bytes(message)) || failed();
}

} // namespace pvx::ui
