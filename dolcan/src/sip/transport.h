// The SIP socket: datagrams out, and datagrams in through the filters to the stack.
#pragma once

#include "kernel/ksock.h"
#include "model/phone.h"

namespace pvx::dolcan {

/// The message as it goes on the wire, whose length counts a binary body too. With -r it has no
/// Route headers.
std::optional<std::string> cal_message_len(osip_message_t& message);

/// Logs the text of a SIP message and queues it for a dotted address or a name.
bool msg_send(phone& ph, std::string_view text, const host_port& destination);

/// Queues any datagram on the SIP socket.
bool transport_queue(phone& ph, byte_view datagram, const host_port& destination);

/// Notes traffic, which makes a keepalive unnecessary for a while.
void phone_keepalive(phone& ph);

// The socket's callbacks.
void transport_send(phone& ph, ksock& socket);
void transport_recv(phone& ph);

/// Takes a datagram that has been received and deciphered.
void transport_process(phone& ph, std::string_view datagram);

} // namespace pvx::dolcan
