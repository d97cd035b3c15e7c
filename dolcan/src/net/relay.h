// A client of a SOCKS5 relay (RFC 1928) that is used much like a socket: a UDP association, or one
// relayed TCP connection. It logs in with user and password (RFC 1929) or by the kvt method, 0xC5,
// which proves the password with a digest and disguises every payload byte afterwards.
//
// Only relay_bind and relay_connect wait. A failure leaves its reason in last_error and in errno.
#pragma once

#include "common/socket.h"

#include <memory>

namespace pvx::dolcan {

enum class relay_mode { tcp, udp };

struct relay_options {
    ipv4_endpoint server;
    std::optional<std::string> user;
    std::optional<std::string> password;
    bool encrypt = false;  // offers the kvt method
    seconds timeout = 20s; // of connecting, and of each step of the handshake; 0 for none
};

struct relay {
    relay_mode mode;
    relay_options options;
    unique_fd data_socket;
    unique_fd control_socket; // UDP only: the association lasts as long as this connection
    bytes control_input;      // the beginning of a keepalive that has not arrived whole

    bool established = false;
    bool listening = false;
    ipv4_endpoint bound_address;     // we, as the world behind the relay knows us
    ipv4_endpoint udp_relay_address; // where datagrams go, and the only place they may come from
    std::uint8_t key = 0;            // XORed over each payload byte; 0 without the kvt method
    int unanswered = 0;              // keepalives since the last answer, counted as far as six
    bool has_answered = false;       // else it is judged by its control connection alone
    int last_error = 0;              // an errno value, or the reply code of the server
};

struct received_datagram {
    byte_span payload; // within the caller's buffer
    ipv4_endpoint source;
};

/// Null when there is no socket to be had.
std::unique_ptr<relay> relay_socket(relay_mode mode, relay_options options);

/// Ends the association or connection but keeps the record. Destroying the record closes it too.
void _relay_close(relay& client);

/// UDP ASSOCIATE from a local port, a random one for 0; in TCP mode BIND. The address must be
/// 0.0.0.0 or the server's.
bool relay_bind(relay& client, ipv4_endpoint address);

bool relay_connect(relay& client, const ipv4_endpoint& destination);
bool relay_listen(relay& client);
std::optional<ipv4_endpoint> relay_getsockname(relay& client);

bool relay_sendto(relay& client, byte_view payload, const ipv4_endpoint& destination);

/// Fails with EAGAIN for a keepalive, which it answers, and for a stranger's datagram.
std::optional<received_datagram> relay_recvfrom(relay& client, byte_span buffer);

/// How many bytes the connection took.
std::optional<std::size_t> relay_send(relay& client, byte_view data);
std::optional<byte_span> relay_recv(relay& client, byte_span buffer);

/// Takes in what the server sent on the control connection of a UDP association; false once the
/// server has closed it, which ends the association (RFC 1928).
bool relay_serve_control(relay& client);

/// Sends the next keepalive; false when it cannot, when the control connection has closed, or when
/// a server that has answered one left the six before it unanswered.
bool relay_keepalive(relay& client);

} // namespace pvx::dolcan
