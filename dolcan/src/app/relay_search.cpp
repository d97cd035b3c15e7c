#include "app/relay_search.h"

#include "kernel/log.h"

namespace pvx::dolcan {
namespace {

constexpr int attempts_per_server = 5;

std::optional<ipv4_endpoint> relay_server_addr(resolver& dns, std::string_view entry,
                                               std::uint16_t default_port)
{
    const host_port server = split_host_port(trim(entry), default_port);
    const auto address = resolver_resolve(dns, server.host);
    if (!address) {
        log_info("cannot relove relay server name");
        return std::nullopt;
    }
    return ipv4_endpoint{*address, server.port};
}

} // namespace

start_result find_relay(app& ap, const app_config& config)
{
    log_alert("use relay server");
    const std::string servers = config.relay_servers.value_or("");
    for (const std::string_view entry : words(servers, ",")) {
        const auto server =
            relay_server_addr(ap.resolver, entry, static_cast<std::uint16_t>(config.relay_port));
        if (!server)
            continue;
        log_info("trying relay server: %s", to_string(*server));

        for (int attempt = 0; attempt < attempts_per_server; ++attempt) {
            auto client =
                relay_socket(relay_mode::udp, {*server, config.relay_user, config.relay_password,
                                               config.relay_encrypt});
            if (!client) {
                log_info("cannot create relay socket");
                return start_result::failed;
            }
            if (relay_bind(*client, {})) {
                ap.phone.relay = std::move(client);
                return start_result::running;
            }
            if (client->last_error == ETIMEDOUT)
                break;
        }
    }
    log_info("cannot bind relay socket!");
    return start_result::fatal;
}

} // namespace pvx::dolcan
