#include "runtime/interfaces.h"

#include "common/console.h"
#include "runtime/log.h"
#include "runtime/sockaddr.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>

namespace pvx::ui {
namespace {

std::optional<ifreq> ask_interface(int sock, std::string_view name, unsigned long question)
{
    ifreq request{};
    if (name.size() >= sizeof request.ifr_name) {
        errno = ENODEV;
        return std::nullopt;
    }
    name.copy(request.ifr_name, name.size());
    return ::ioctl(sock, question, &request) == 0 ? std::optional(request) : std::nullopt;
}

std::optional<ipv4_address> ask_address(std::string_view name, unsigned long question)
{
    const unique_fd sock = open_socket(AF_INET, SOCK_DGRAM);
    const auto answer = sock ? ask_interface(sock.get(), name, question) : std::nullopt;
    return answer ? ipv4_of(answer->ifr_addr) : std::nullopt;
}

/// The kernel does not say when the list was cut, so ask until there is room to spare.
std::vector<ifreq> list_interfaces(int sock)
{
    for (std::vector<ifreq> list(16);; list.resize(2 * list.size())) {
        ifconf request{};
        request.ifc_len = static_cast<int>(list.size() * sizeof(ifreq));
        request.ifc_req = list.data();
        if (::ioctl(sock, SIOCGIFCONF, &request) != 0) {
            logsyserr();
            return {};
        }
        if (const std::size_t count = request.ifc_len / sizeof(ifreq); count < list.size()) {
            list.resize(count);
            return list;
        }
    }
}

std::optional<ipv4_endpoint> bound_endpoint(int sock)
{
    const auto address = local_address(sock);
    if (!address)
        logsyserr();
    return address ? address->ipv4() : std::nullopt;
}

struct route {
    std::string_view interface;
    std::uint32_t destination;
    std::uint32_t mask;
    int metric;
};

/// The kernel prints an address as the number that its bytes make on this host.
std::optional<std::uint32_t> parse_route_address(std::string_view hex)
{
    std::uint32_t number = 0;
    const auto result = std::from_chars(hex.data(), hex.data() + hex.size(), number, 16);
    return result.ec == std::errc{} ? std::optional(ntohl(number)) : std::nullopt;
}

/// Name, destination, gateway, flags, references, use, metric, mask.
std::optional<route> parse_route(std::string_view line)
{
    const auto columns = words(line);
    if (columns.size() < 8 || line.starts_with("Iface"))
        return std::nullopt;
    const auto destination = parse_route_address(columns[1]);
    const auto mask = parse_route_address(columns[7]);
    if (!destination || !mask)
        return std::nullopt;
    return route{columns[0], *destination, *mask, to_int(columns[6])};
}

bool is_better(const route& a, const route& b)
{
    return a.mask != b.mask ? a.mask > b.mask : a.metric < b.metric;
}

} // namespace

std::vector<ifi_info> get_ifi_info(int sock, const ifi_wishes& wishes)
{
    const auto bound = bound_endpoint(sock);
    if (!bound)
        return {};

    std::vector<ifi_info> interfaces;
    for (const ifreq& entry : list_interfaces(sock)) {
        const std::string name = entry.ifr_name;
        const auto address = ipv4_of(entry.ifr_addr);
        const auto state = ask_interface(sock, name, SIOCGIFFLAGS);
        const unsigned flags = state ? static_cast<std::uint16_t>(state->ifr_flags) : 0;
        if (!address || (bound->address != ipv4_any && bound->address != *address) ||
            (contains(name, ":") && !wishes.aliases) || !(flags & IFF_UP) ||
            ((flags & IFF_LOOPBACK) && !wishes.loopback))
            continue;

        ifi_info info{name, flags, {*address, bound->port}};
        if (wishes.broadcast && (flags & IFF_BROADCAST))
            info.broadcast = ask_address(name, SIOCGIFBRDADDR);
        if (wishes.destination && (flags & IFF_POINTOPOINT))
            info.destination = ask_address(name, SIOCGIFDSTADDR);
        if (wishes.netmask)
            info.netmask = ask_address(name, SIOCGIFNETMASK);
        interfaces.push_back(std::move(info));
    }
    return interfaces;
}

void print_ifi_info(const ifi_info& interface)
{
    constexpr std::pair<unsigned, std::string_view> flag_names[] = {
        {IFF_UP, "UP "},         {IFF_BROADCAST, "BCAST "}, {IFF_MULTICAST, "MCAST "},
        {IFF_LOOPBACK, "LOOP "}, {IFF_POINTOPOINT, "P2P "},
    };
    std::string flags;
    for (const auto& [flag, name] : flag_names)
        flags += interface.flags & flag ? name : "";

    print("%s: < %s>\n", interface.name, flags);
    print("\tIP addr: %s\n", sock_ntop_host(interface.address).value_or(""));
    if (interface.broadcast)
        print("\tBroadcast addr: %s\n", to_string(*interface.broadcast));
    if (interface.destination)
        print("\tDestination addr: %s\n", to_string(*interface.destination));
    if (interface.netmask)
        print("\tSubnet mask: %s\n", to_string(*interface.netmask));
}

int ifi_dest_match(const ifi_info& interface, const socket_address& destination)
{
    const auto target = destination.ipv4();
    if (!target) {
        dlog("matching interface: %s(%d) not the same family(%d)\n", interface.name, AF_INET,
             destination.family());
        return -1;
    }
    const ipv4_address own = interface.address.address;
    const std::uint32_t difference = own.value ^ target->address.value;
    if (interface.netmask && (difference & interface.netmask->value) == 0)
        return 5;
    const bool both_public = !is_lan_addr(own) && !is_lan_addr(target->address);
    return std::min(std::countl_zero(difference) / 8, 3) + (both_public ? 2 : 0);
}

std::optional<std::string> findsaddr(ipv4_address destination)
{
    constexpr auto path = "/proc/net/route"; // the running kernel's, wherever the board's files are
    const unique_fd file(::open(path, O_RDONLY | O_CLOEXEC));
    const auto table = file ? read_all(file.get()) : std::nullopt;
    if (!table) {
        dlog("open %s: %m\n", path);
        return std::nullopt;
    }

    std::optional<route> best;
    for (const std::string_view line : split(*table, '\n')) {
        const auto candidate = parse_route(line);
        if (candidate && (destination.value & candidate->mask) == candidate->destination &&
            (!best || is_better(*candidate, *best)))
            best = candidate;
    }
    if (!best) {
        dlog("no matching route!");
        return std::nullopt;
    }
    return std::string(best->interface);
}

std::optional<ifi_info> ifi_select(int sock, const socket_address& destination)
{
    const auto target = destination.ipv4();
    const auto name = target ? findsaddr(target->address) : std::nullopt;
    const auto address = name ? getifaddr(*name) : std::nullopt;
    if (!address)
        return std::nullopt;
    return ifi_info{*name, 0, {*address, bound_endpoint(sock).value_or(ipv4_endpoint{}).port}};
}

std::optional<ipv4_address> ifaddr(std::string_view name)
{
    const auto address = ask_address(name, SIOCGIFADDR);
    if (!address)
        logsyserr();
    return address;
}

std::optional<ipv4_address> getifaddr(std::string_view name)
{
    const auto address = ifaddr(name);
    if (!address && errno == ENODEV)
        dlog("Bad device name: %s (%m)", name);
    return address;
}

std::optional<ipv4_endpoint> getsockifaddr(int sock, ipv4_address towards)
{
    const auto bound = bound_endpoint(sock);
    if (!bound || bound->address != ipv4_any)
        return bound;

    const char* chosen = std::getenv("USE_INTERFACE");
    const auto name = chosen ? std::optional<std::string>(chosen) : findsaddr(towards);
    const auto address = name ? getifaddr(*name) : std::nullopt;
    if (!address)
        return std::nullopt;
    if (chosen && bound->port != 0)
        dlog("port=%d", bound->port);
    else if (chosen)
        dlog("cannot get sockport: %s", *name);
    return ipv4_endpoint{*address, bound->port};
}

bool broadcast(int sock, byte_view data, int flags, std::uint16_t port)
{
    if (!set_socket_option(sock, SOL_SOCKET, SO_BROADCAST, 1)) {
        logsyserr();
        return false;
    }
    bool sent = false;
    for (const ifi_info& interface : get_ifi_info(sock, {.broadcast = true})) {
        // An address that was given no broadcast address reports 0.0.0.0, which means this host.
        if (interface.broadcast.value_or(ipv4_any) == ipv4_any)
            continue;
        const socket_address to = ipv4_endpoint{*interface.broadcast, port};
        sent = ::sendto(sock, data.data(), data.size(), flags, to.get(), to.size()) >= 0;
        if (!sent) {
            logsyserr();
            break;
        }
    }
    return sent;
}

} // namespace pvx::ui
