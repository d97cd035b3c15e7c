#include "sip/host_address.h"

#include "kernel/log.h"
#include "model/app.h"

namespace pvx::dolcan {
namespace {

constexpr auto blocking_lookup_limit = 5s;

std::optional<ipv4_address> known_address(const resolver& dns, std::string_view host)
{
    const std::optional<ipv4_address> dotted = parse_ipv4(host);
    return dotted ? dotted : resolver_lookup(dns, host);
}

} // namespace

std::optional<ipv4_address> sdp_c_addr_resolver(phone& ph, std::string_view host,
                                                const alias* account)
{
    resolver& dns = app_of(ph).resolver;
    if (const auto address = resolver_resolve(dns, host, blocking_lookup_limit))
        return address;
    log_info("get server domain %s error!", host);
    return account ? known_address(dns, split_once(account->s_proxy, ':').before) : std::nullopt;
}

} // namespace pvx::dolcan
