// A datagram socket on loopback for a test that plays a small server, or a stranger, by hand.
#pragma once

#include "common/socket.h"

#include <gtest/gtest.h>

namespace pvx::test {

class scripted_udp {
public:
    /// Any free port, unless one is named.
    explicit scripted_udp(std::uint16_t port = 0)
    {
        EXPECT_TRUE(bind_socket(socket_.get(), ipv4_endpoint{ipv4_loopback, port}));
    }

    ipv4_endpoint address() const { return local_address(socket_.get())->ipv4().value(); }

    /// The next datagram that has arrived. Never waits.
    std::optional<bytes> receive()
    {
        socket_address source;
        const auto datagram = receive_from(socket_.get(), buffer_, &source);
        if (!datagram)
            return std::nullopt;
        last_sender = source.ipv4().value();
        return to_bytes(*datagram);
    }

    void send(byte_view datagram, const ipv4_endpoint& destination) const
    {
        EXPECT_GE(send_to(socket_.get(), datagram, destination), 0);
    }

    void reply(byte_view datagram) const { send(datagram, last_sender); }

    ipv4_endpoint last_sender;

private:
    unique_fd socket_ = open_socket(AF_INET, SOCK_DGRAM);
    bytes buffer_ = bytes(0x10000);
};

} // namespace pvx::test
