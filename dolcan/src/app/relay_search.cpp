#include "app/relay_search.h"

#include "kernel/log.h"

namespace pvx::dolcan {
namespace {

constexpr int attempts_per_server = 5;

/// Uses up the list as far as its next entry that resolves; nothing at its end.
std::optional<ipv4_endpoint> get_next_relay_server_addr(resolver& dns, std::string_view& list,
                                                        std::uint16_t default_port)
{
    while (!list.empty()) {
        const text_halves entries = split_once(list, ',');
        list = entries.after;
        const host_port server = split_host_port(trim(entries.before), default_port);
        if (server.host.empty())
            continue;
        if (const auto address = resolver_resolve(dns, server.host))
            return ipv4_endpoint{*address, server.port};
        log_info("cannot relove relay server name");
    }
    return std::nullopt;
}

} // namespace

start_result find_relay(app& ap, const app_config& config)
{
    log_alert("use relay server");
    const std::string servers = config.relay_servers.value_or("");
    const auto default_port = static_cast<std::uint16_t>(config.relay_port);
    std::string_view untried = servers;
    while (const auto server = get_next_relay_server_addr(ap.resolver, untried, default_port)) {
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
