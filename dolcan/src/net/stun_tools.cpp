#include "net/stun_tools.h"

#include "common/console.h"
#include "common/random.h"

#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace pvx::dolcan {

std::optional<ipv4_endpoint> stunParseHostName(resolver& dns, std::string_view name,
                                               std::uint16_t default_port)
{
    const auto [host, digits, has_port] = split_once(name, ':');
    const int port =
        has_port && std::ranges::all_of(digits, is_digit) ? to_int(digits) : default_port;
    if (port < IPPORT_RESERVED || port >= 0xFFFF)
        return std::nullopt;
    const auto address = resolver_resolve(dns, host);
    if (!address) {
        print_error("error was %d\n", errno);
        return std::nullopt;
    }
    return ipv4_endpoint{*address, static_cast<std::uint16_t>(port)};
}

std::optional<ipv4_endpoint> stunParseServerName(resolver& dns, std::string_view name)
{
    return stunParseHostName(dns, name, default_stun_port);
}

std::vector<ipv4_address> stunFindLocalInterfaces()
{
    ifaddrs* first = nullptr;
    if (::getifaddrs(&first) != 0)
        return {};
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(first, freeifaddrs);

    std::vector<ipv4_address> addresses;
    for (const ifaddrs* entry = first; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        sockaddr_in address{};
        std::memcpy(&address, entry->ifa_addr, sizeof address);
        if (const std::uint32_t value = ntohl(address.sin_addr.s_addr);
            value >> IN_CLASSA_NSHIFT != IN_LOOPBACKNET)
            addresses.push_back({value});
    }
    return addresses;
}

std::string stunCreateUserName(ipv4_address source, std::string_view key)
{
    const std::string text = format("%08x:%08x:%08x:", source.value, random_u32(),
                                    static_cast<std::uint32_t>(time_of_day()));
    return text + to_hex(stunComputeHmac(as_bytes(text), key));
}

std::string stunCreatePassword(std::string_view username, std::string_view key)
{
    return to_hex(stunComputeHmac(as_bytes(username), key));
}

stun_credentials stunGetUserNameAndPassword(ipv4_address source, std::string_view username_key,
                                            std::string_view password_key)
{
    const std::string username = stunCreateUserName(source, username_key);
    return {username, stunCreatePassword(username, password_key)};
}

} // namespace pvx::dolcan
