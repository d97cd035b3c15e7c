#include "sip/transport.h"

#include "kernel/log.h"
#include "model/app.h"
#include "sip/resend.h"
#include "sip/spam_filter.h"
#include "sip/transactions.h"
#include "sipstack/message.h"

namespace pvx::dolcan {
namespace {

void pass_to_stack(phone& ph, event_ptr event)
{
    event_ptr stray = sip_stack_deliver(ph.stack, std::move(event));
    if (!stray)
        return;
    log_info("no transaction found! type = %d", stray->type);
    if (MSG_IS_REQUEST(stray->sip)) {
        log_info("new transaction!");
        phone_accept_request(ph, std::move(stray));
    }
}

} // namespace

std::optional<std::string> transport_serialise(osip_message_t& message)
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
    return ksock_dns_sendto(ap.sockets, ph.sock.get(), datagram, destination, ap.resolver);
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
    if (send_to(socket.fd, datagram->data, datagram->destination) < 0) {
        if (errno != EAGAIN)
            log_info("send error:%m");
    } else if (!settings.gi_is_stun) {
        phone_keepalive(ph);
    }
}

void transport_recv(phone& ph, ksock& socket)
{
    socket_address source;
    const auto datagram = receive_from(socket.fd, app_of(ph).gs_buffer, &source);
    if (!datagram) {
        if (errno != EAGAIN)
            log_info("recv error:%m");
        return;
    }
    log_info("recv %d bytes from:%s", datagram->size(),
             to_string(source.ipv4().value_or(ipv4_endpoint{})));
    transport_process(ph, as_text(*datagram));
}

void transport_process(phone& ph, std::string_view datagram)
{
    if (transport_spam_filter(datagram)) {
        log_info("message filtered by spam filter!");
        return;
    }
    phone_keepalive(ph);

    event_ptr event = message_parse_event(datagram);
    if (!event || !message_is_complete(*event->sip))
        return;
    log_info("Receive a Message:\n%s", datagram);

    if (transport_resend_filter(ph, *event->sip))
        log_info("resend message filtered!");
    else if (transport_rerecv_filter(ph, *event->sip))
        log_info("rerecv message filtered!");
    else
        pass_to_stack(ph, std::move(event));
}

} // namespace pvx::dolcan
