#include "browser/http/host_lookup.h"

#include <netdb.h>

namespace pvx::ui {

std::optional<ipv4_address> look_up_host(std::string_view host)
{
    if (const auto dotted = parse_ipv4(host))
        return dotted;
    const hostent* entry = ::gethostbyname(std::string(host).c_str());
    if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0]) {
        errno = EHOSTUNREACH;
        return std::nullopt;
    }
    return ipv4_address{byte_reader(as_bytes({entry->h_addr_list[0], 4})).be32()};
}

} // namespace pvx::ui
