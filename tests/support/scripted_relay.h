// A SOCKS5 relay for tests that also speaks the method 0xC5, as no public server does. It has one
// client at a time and never waits: call serve() from stepped_clock::neighbours, or from any loop.
#pragma once

#include "tests/support/scripted_udp.h"

namespace pvx::test {

class scripted_relay {
public:
    scripted_relay();

    ipv4_endpoint address() const;

    /// Goes on with the handshake, and forwards datagrams both ways.
    void serve();

    /// Writes to the client's connection, and closes it.
    void send(byte_view data) const;
    void hang_up() { connection_.reset(); }

    // What it answers. It grants its UDP port under the address 0.0.0.0.
    std::uint8_t method = 2;
    std::uint8_t login_status = 0;
    std::uint8_t reply_code = 0;
    bool silent = false;
    bool answers_keepalives = true; // those that come as datagrams

    // What it has seen.
    int connections = 0;
    bytes offer;
    bytes login;
    bytes command;
    std::string stream;           // what followed the handshake on the connection
    std::vector<bytes> datagrams; // from the client, as they came

    scripted_udp inside;  // faces the client
    scripted_udp outside; // faces the world

private:
    void shake_hands();
    void forward();
    bytes disguised(byte_view payload) const;

    unique_fd listener_ = open_socket(AF_INET, SOCK_STREAM);
    unique_fd connection_;
};

} // namespace pvx::test
