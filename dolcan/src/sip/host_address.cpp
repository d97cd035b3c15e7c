#include "sip/host_address.h"

#include "kernel/log.h"
#include "model/app.h"

namespace pvx::dolcan {
namespace {

constexpr auto lookup_limit = 5s;

std::optional<ipv4_address> known_address(const resolver& dns, std::string_view host)
{
    const std::optional<ipv4_address> dotted = parse_ipv4(host);
    return dotted ? dotted : resolver_lookup(dns, host);
}

std::optional<ipv4_address> stand_in(const resolver& dns, std::string_view host,
                                     const alias* account)
{
    log_info("get server domain %s error!", host);
    return account ? known_address(dns, split_once(account->s_proxy, ':').before) : std::nullopt;
}

} // namespace

host_lookup sdp_c_addr_find(phone& ph, std::string_view host, const alias* account,
                            host_found later)
{
    resolver& dns = app_of(ph).resolver;
    if (const auto address = known_address(dns, host))
        return {address};
    if (resolver_knows_no_address(dns, host))
        return {stand_in(dns, host, account)};
    // Accounts live as long as the phone, and so does its resolver.
    resolver_go(
        dns, host,
        [&dns, name = std::string(host), account,
         later = std::move(later)](std::optional<ipv4_address> address) {
            later(address ? address : stand_in(dns, name, account));
        },
        lookup_limit);
    return {.pending = true};
}

} // namespace pvx::dolcan
