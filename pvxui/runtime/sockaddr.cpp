#include "runtime/sockaddr.h"

#include "common/text.h"
#include "runtime/log.h"

#include <charconv>
#include <cstring>
#include <netinet/in.h>

namespace pvx::ui {
namespace {

constexpr socklen_t unix_address_room = 112; // sockaddr_un, rounded up to whole words

/// Takes a decimal number from the front of the text.
std::optional<std::uint32_t> take_number(std::string_view& text, std::uint32_t highest)
{
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || number > highest)
        return std::nullopt;
    text.remove_prefix(end - text.data());
    return number;
}

bool take_character(std::string_view& text, char wanted)
{
    const bool found = text.starts_with(wanted);
    text.remove_prefix(found ? 1 : 0);
    return found;
}

} // namespace

std::optional<ipv4_address> ipv4_of(const sockaddr& address)
{
    if (address.sa_family != AF_INET)
        return std::nullopt;
    sockaddr_in ipv4{};
    std::memcpy(&ipv4, &address, sizeof ipv4);
    return ipv4_address{ntohl(ipv4.sin_addr.s_addr)};
}

socklen_t socklen(const socket_address& address)
{
    return address.family() == AF_UNIX ? unix_address_room : sizeof(sockaddr_in);
}

bool is_valid_addr(const socket_address& address)
{
    if (address.family() != AF_INET)
        return false;
    if (const socklen_t size = address.size(); size == 0 || size >= sizeof(sockaddr_in))
        return true;
    logfail();
    return false;
}

bool is_multicast_addr(const socket_address& address)
{
    const auto endpoint = address.ipv4();
    return endpoint && is_valid_addr(address) && endpoint->address.value >> 28 == 0xE;
}

bool is_lan_addr(ipv4_address address)
{
    const std::uint32_t first_byte = address.value >> 24;
    return first_byte == 127 || first_byte == 10 || address.value >> 16 == (192 << 8 | 168);
}

std::optional<std::uint16_t> getsockport(const socket_address& address)
{
    const auto endpoint = address.ipv4();
    return endpoint ? std::optional(endpoint->port) : std::nullopt;
}

bool setsockport(socket_address& address, std::uint16_t port)
{
    const auto endpoint = address.ipv4();
    if (endpoint)
        address = ipv4_endpoint{endpoint->address, port};
    return endpoint.has_value();
}

int sockcmp(const socket_address& a, const socket_address& b)
{
    return std::memcmp(a.get(), b.get(), socklen(a)); // the family comes first
}

std::optional<socklen_t> sockncpy(byte_span destination, const socket_address& source)
{
    const socklen_t size = socklen(source);
    if (!is_valid_addr(source) || destination.size() < size)
        return std::nullopt;
    std::memcpy(destination.data(), source.get(), size);
    return size;
}

bool sockcpy(socket_address& destination, const socket_address& source)
{
    if (!is_valid_addr(source))
        return false;
    destination = source;
    return true;
}

std::optional<std::string> sock_ntop_host(const socket_address& address)
{
    const auto endpoint = address.ipv4();
    if (!endpoint)
        return std::nullopt;
    return endpoint->port == 0 ? to_string(endpoint->address) : to_string(*endpoint);
}

std::optional<ipv4_endpoint> sock_aton(std::string_view text)
{
    if (!text.empty() && contains(white_space, text.substr(0, 1)))
        text.remove_prefix(1);

    ipv4_endpoint endpoint;
    for (int part = 0; part < 4; ++part) {
        const auto number = take_number(text, 0xFF);
        if (!number || (part < 3 && !take_character(text, '.')))
            return std::nullopt;
        endpoint.address.value = endpoint.address.value << 8 | *number;
    }
    const auto port = take_character(text, ':') ? take_number(text, 0xFFFF) : 0;
    if (!port)
        return std::nullopt;
    endpoint.port = static_cast<std::uint16_t>(*port);
    return endpoint;
}

} // namespace pvx::ui
