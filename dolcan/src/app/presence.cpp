#include "app/presence.h"

#include "kernel/log.h"
#include "line/links.h"
#include "sip/registration.h"
#include "sip/subscription.h"
#include "sip/transport.h"

#include <netinet/in.h>

namespace pvx::dolcan {
namespace {

constexpr auto server_lookup_timeout = 10s;
constexpr int signalling_priority = 6;
constexpr std::uint8_t keepalive_datagram[] = {'\r', '\n', '\0'};

std::string_view server_text(const phone& ph)
{
    if (!ph.outbound_proxy.empty())
        return ph.outbound_proxy;
    if (!ph.registrar.empty())
        return ph.registrar;
    for (const alias* account : phone_accounts(ph)) {
        if (!account->s_server.empty())
            return account->s_server;
    }
    return {};
}

unique_fd open_signalling_socket()
{
    unique_fd socket = open_socket(AF_INET, SOCK_DGRAM);
    if (socket)
        set_socket_option(socket.get(), SOL_SOCKET, SO_PRIORITY, signalling_priority);
    else
        log_info("socket create error:%m");
    return socket;
}

/// Connecting a datagram socket sends nothing, but makes the kernel choose a route.
std::optional<ipv4_address> address_facing(const ipv4_endpoint& server)
{
    const unique_fd probe = open_signalling_socket();
    if (!probe)
        return std::nullopt;
    if (!connect_socket(probe.get(), server)) {
        log_info("connect error:%m");
        return std::nullopt;
    }
    const auto local = local_address(probe.get());
    if (!local) {
        log_info("get sock error:%m");
        return std::nullopt;
    }
    return local->ipv4()->address;
}

bool bind_sip_socket(phone& ph)
{
    ph.sock = open_signalling_socket();
    if (!ph.sock)
        return false;
    log_info("%s", to_string(ph.local_addr));
    if (!bind_socket(ph.sock.get(), ph.local_addr)) {
        log_info("socket bind error:%m");
        return false;
    }
    return true;
}

timer_result phone_check_keepalive(phone& ph)
{
    if (settings.gi_no_keepalive) {
        log_info("no keepalive!");
        return timer_result::again;
    }
    // Rounded, or the last keepalive, sent just after this timer, would put off every other one.
    if (std::chrono::round<seconds>(monotonic_now() - ph.last_time) < settings.keepalive_exp) {
        log_info("no need to keepalive!");
        return timer_result::again;
    }

    log_info("UDP keepalive!");
    for (const alias* account : phone_accounts(ph)) {
        if (!account->s_server.empty())
            transport_queue(ph, keepalive_datagram,
                            split_host_port(account->s_server, default_sip_port));
    }
    phone_keepalive(ph);
    return timer_result::again;
}

void start_services(phone& ph)
{
    for (group& grp : ph.group_list) {
        group_connect_mg(grp, timers_of(ph));
        group_register(grp);
        if (ph.mwi)
            group_subscriber(grp);
    }
}

} // namespace

address_result phone_set_addr(phone& ph, resolver& dns)
{
    const std::string_view text = server_text(ph);
    if (text.empty()) {
        log_info("no proxy or server set");
        return address_result::no_server;
    }
    log_info("server: %s", text);

    const host_port server = split_host_port(text, default_sip_port);
    auto address = parse_ipv4(server.host);
    if (!address)
        address = resolver_lookup(dns, server.host); // the hosts file
    if (!address)
        address = resolver_instant_go(dns, server.host, server_lookup_timeout);
    if (!address) {
        log_info("get server domain %s error!", server.host);
        return address_result::not_yet;
    }

    ph.server_addr = {*address, server.port};
    const auto local = address_facing(ph.server_addr);
    if (!local)
        return address_result::not_yet;
    ph.local_addr = {*local, ph.port};
    if (!ph.portfwd)
        ph.public_addr = to_string(ph.local_addr);
    return address_result::found;
}

bool phone_create_socket(phone& ph, ksock_list& sockets)
{
    if (!bind_sip_socket(ph))
        return false;
    if (settings.gi_tos != 0)
        set_socket_option(ph.sock.get(), IPPROTO_IP, IP_TOS, settings.gi_tos);
    ksock_register(sockets, ph.sock.get(),
                   {.send = [&ph](ksock& socket) { transport_send(ph, socket); },
                    .receive = [&ph](ksock& socket) { transport_recv(ph, socket); }});

    for (group& grp : ph.group_list)
        group_connect_ui(grp, sockets);
    return true;
}

void phone_set_timer(phone& ph, ktimer& timers)
{
    ktimer_set(timers, settings.keepalive_exp, phone_check_keepalive, ph);
    start_services(ph);
}

} // namespace pvx::dolcan
