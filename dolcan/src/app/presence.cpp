#include "app/presence.h"

#include "kernel/log.h"
#include "line/links.h"
#include "sip/registration.h"
#include "sip/subscription.h"
#include "sip/transport.h"

#include <cstdlib>
#include <netinet/in.h>

namespace pvx::dolcan {
namespace {

constexpr auto server_lookup_timeout = 10s;
constexpr auto stun_first_interval = 3s;
constexpr auto stun_refresh_interval = 30s;
constexpr auto relay_keepalive_interval = 30s;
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

/// Behind a relay the phone is known by the address that it has there, whatever was configured.
void adopt_relay_address(phone& ph)
{
    ph.local_addr = ph.relay->bound_address;
    ph.port = ph.local_addr.port;
    ph.public_addr = to_string(ph.local_addr);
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

/// The request leaves from the SIP socket, because that is the one whose public address we need.
timer_result phone_stun(phone& ph)
{
    log_info("stun msg sending!");
    const host_port server = split_host_port(ph.stun_server, default_stun_port);
    log_info("STUN server:%s, gs_buffer:%s", ph.stun_server, server.host);
    transport_queue(ph, stun_binding_request(ph.stun), server);
    return timer_result::again;
}

/// Without its relay the phone is cut off. The board starts it again, and it searches anew.
timer_result phone_relay(phone& ph)
{
    if (!relay_keepalive(*ph.relay))
        std::exit(-1);
    return timer_result::again;
}

/// The association lasts as long as its control connection (RFC 1928), and a server that answers
/// no keepalive tells of its end in no other way.
void watch_relay_control(phone& ph, ksock_list& sockets)
{
    const auto serve = [&ph](ksock&) {
        if (!relay_serve_control(*ph.relay))
            std::exit(-1);
    };
    ksock_register(sockets, ph.relay->control_socket.get(), {.receive = serve, .error = serve});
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
    const auto address = resolver_resolve(dns, server.host, server_lookup_timeout);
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
    if (ph.relay)
        adopt_relay_address(ph);
    else if (!bind_sip_socket(ph))
        return false;
    if (settings.gi_tos != 0)
        set_socket_option(phone_socket(ph), IPPROTO_IP, IP_TOS, settings.gi_tos);
    // The relay's connection may be a stream, which takes what fits.
    ksock_register(sockets, phone_socket(ph),
                   {.send = [&ph](ksock& socket) { transport_send(ph, socket); },
                    .receive = [&ph](ksock&) { transport_recv(ph); }},
                   ph.relay ? send_mode::when_writable : send_mode::at_once);
    if (ph.relay && ph.relay->control_socket)
        watch_relay_control(ph, sockets);

    for (group& grp : ph.group_list)
        group_connect_ui(grp, sockets);
    return true;
}

void phone_set_timer(phone& ph, ktimer& timers)
{
    ktimer_set(timers, settings.keepalive_exp, phone_check_keepalive, ph);
    if (ph.relay)
        ktimer_set(timers, relay_keepalive_interval, phone_relay, ph);
    if (ph.stun_server.empty()) {
        start_services(ph);
        return;
    }
    ktimer_set(timers, stun_first_interval, phone_stun, ph);
    ph.on_first_stun_answer = [&ph, &timers] {
        ktimer_restart(timers, stun_refresh_interval, phone_stun, ph);
        start_services(ph);
    };
}

} // namespace pvx::dolcan
