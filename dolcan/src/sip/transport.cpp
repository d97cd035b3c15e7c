#include "sip/transport.h"

#include "kernel/log.h"
#include "model/app.h"
#include "sip/invite_answers.h"
#include "sip/malformed_filter.h"
#include "sip/resend.h"
#include "sip/spam_filter.h"
#include "sip/traffic_cipher.h"
#include "sip/transactions.h"
#include "sipstack/message.h"

namespace pvx::dolcan {
namespace {

// The relay disguises what it carries in its own way, so no traffic cipher acts there.

bool send_datagram(phone& ph, send_buf& datagram)
{
    if (ph.relay)
        return relay_sendto(*ph.relay, datagram.data,
                            datagram.destination.ipv4().value_or(ipv4_endpoint{}));
    const bytes frame = traffic_encrypt(ph, std::move(datagram.data));
    return send_to(ph.sock.get(), frame, datagram.destination) >= 0;
}

std::optional<received_datagram> receive_datagram(phone& ph)
{
    bytes& buffer = app_of(ph).gs_buffer;
    if (ph.relay)
        return relay_recvfrom(*ph.relay, buffer);
    socket_address source;
    const auto payload = receive_from(ph.sock.get(), buffer, &source);
    if (!payload)
        return std::nullopt;
    return received_datagram{*payload, source.ipv4().value_or(ipv4_endpoint{})};
}

/// Takes whatever looks like a Binding Response, but believes only the answer to a request of ours.
bool transport_stun_filter(phone& ph, byte_view datagram)
{
    if (!is_stun_response(datagram))
        return false;
    const auto mapped = stun_binding_answer(ph.stun, datagram);
    if (!mapped)
        return true;

    ph.public_addr =
        mapped->port == default_sip_port ? to_string(mapped->address) : to_string(*mapped);
    ph.port = mapped->port;
    log_info("NAT IP:%s", to_string(*mapped));
    if (const auto first_answer = std::exchange(ph.on_first_stun_answer, nullptr))
        first_answer();
    return true;
}

void pass_to_stack(phone& ph, event_ptr event, std::size_t datagram_size)
{
    event_ptr stray = sip_stack_deliver(ph.stack, std::move(event));
    if (!stray)
        return;
    log_info("no transaction found! type = %d", stray->type);
    if (MSG_IS_REQUEST(stray->sip)) {
        log_info("new transaction!");
        phone_accept_request(ph, std::move(stray), datagram_size);
    } else if (MSG_IS_STATUS_2XX(stray->sip) && cseq_method_of(*stray->sip) == "INVITE") {
        ict_status_2xx_received_late(ph, *stray->sip);
    }
}

} // namespace

std::optional<std::string> cal_message_len(osip_message_t& message)
{
    return osip_message_to_str_route(
        message, settings.gi_disable_route_field ? route_headers::left_out : route_headers::kept);
}

bool msg_send(phone& ph, std::string_view text, const host_port& destination)
{
    log_info("Sending Message to %s:%d:\n%s", destination.host, destination.port, text);
    return transport_queue(ph, as_bytes(text), destination);
}

bool transport_queue(phone& ph, byte_view datagram, const host_port& destination)
{
    app& ap = app_of(ph);
    return ksock_dns_sendto(ap.sockets, phone_socket(ph), datagram, destination, ap.resolver);
}

void phone_keepalive(phone& ph)
{
    ph.last_time = monotonic_now();
}

void transport_send(phone& ph, ksock& socket)
{
    const auto datagram = klist_pop(socket.send_queue);
    if (!datagram)
        return;
    if (!send_datagram(ph, *datagram)) {
        if (errno != EAGAIN)
            log_info("send error:%m");
    } else if (!settings.gi_is_stun) {
        phone_keepalive(ph);
    }
}

void transport_recv(phone& ph)
{
    const auto datagram = receive_datagram(ph);
    if (!datagram) {
        if (errno != EAGAIN)
            log_info("recv error:%m");
        return;
    }
    log_info("recv %d bytes from:%s", datagram->payload.size(), to_string(datagram->source));
    if (ph.relay)
        transport_process(ph, as_text(datagram->payload));
    else if (const auto clear = traffic_decrypt(ph, to_bytes(datagram->payload)))
        transport_process(ph, as_text(*clear));
}

void transport_process(phone& ph, std::string_view datagram)
{
    if (transport_spam_filter(datagram)) {
        log_info("message filtered by spam filter!");
        return;
    }
    phone_keepalive(ph);
    if (transport_stun_filter(ph, as_bytes(datagram))) {
        log_info("recv stun msg filtered!");
        return;
    }

    event_ptr event = message_parse_event(datagram);
    if (!event || transport_malformed_filter(ph, datagram, *event->sip) ||
        !message_is_complete(*event->sip))
        return;
    log_info("Receive a Message:\n%s", datagram);

    if (transport_resend_filter(ph, *event->sip))
        log_info("resend message filtered!");
    else if (transport_rerecv_filter(ph, *event->sip))
        log_info("rerecv message filtered!");
    else
        pass_to_stack(ph, std::move(event), datagram.size());
}

} // namespace pvx::dolcan
