/*
 * Exercises addresses, sockets, interface lookup and the query for the public address over the
 * real loopback interface and local socket paths. Text becomes an endpoint through one helper, and
 * sockets bound without a port are asked for the address they received, so no fixed port is
 * needed. The query runs on a stepped clock, whose hook lets a server in the same thread answer
 * while the caller waits.
 */
#include "runtime/net.h"

#include "runtime/ctlmsg.h"
#include "runtime/interfaces.h"
#include "runtime/public_address.h"
#include "runtime/sockaddr.h"
#include "tests/support/stepped_clock.h"
#include "tests/support/temp_root.h"

#include <gmock/gmock.h>

namespace pvx::ui {
namespace {

// For well-formed text only: value() throws on anything sock_aton refuses.
ipv4_endpoint at(std::string_view text)
{
    return sock_aton(text).value();
}

TEST(Addresses, TextIsReadStrictlyAndWrittenBack)
{
    // One leading blank is allowed, leading zeros stay decimal (010 is 10, not octal 8), and port
    // 0 is left out when written.
    const std::pair<const char*, const char*> accepted[] = {{" 10.0.0.1:5060", "10.0.0.1:5060"},
                                                            {"010.0.0.255", "10.0.0.255"},
                                                            {"1.2.3.4:0", "1.2.3.4"}};
    for (const auto& [text, written] : accepted)
        EXPECT_EQ(sock_ntop_host(at(text)), written);
    // 4294967297 is 2^32 + 1 and would pass as 1 if the sum wrapped in 32 bits.
    for (const char* text : {"", "10.0.0", "10.0.0.256", "10..0.1", "1.2.3.4:65536",
                             "1.2.3.4:", "-1.2.3.4", "  1.2.3.4", "4294967297.0.0.1"})
        EXPECT_FALSE(sock_aton(text)) << text;
}

TEST(Addresses, OnlyIpv4IsValid)
{
    const socket_address path = socket_address::for_path("/tmp/a").value();
    socket_address copy;
    EXPECT_FALSE(sockcpy(copy, path));
    EXPECT_FALSE(setsockport(copy, 1));
    ASSERT_TRUE(sockcpy(copy, at("239.1.1.1:7")));
    // Multicast covers first octets 224 to 239, so 239 and 240 test its upper edge.
    EXPECT_TRUE(is_multicast_addr(copy));
    EXPECT_FALSE(is_multicast_addr(at("240.1.1.1")));
    EXPECT_EQ(sockcmp(copy, at("239.1.1.1:7")), 0);
    EXPECT_NE(sockcmp(copy, at("239.1.1.1:8")), 0);
    EXPECT_NE(sockcmp(path, *socket_address::for_path("/tmp/b")), 0);

    bytes room(16);
    // An IPv4 socket address takes 16 bytes; with 15 the copy is refused instead of cut.
    EXPECT_EQ(sockncpy(byte_span(room).first(15), copy), std::nullopt);
    EXPECT_EQ(sockncpy(room, copy), 16U);
}

TEST(Addresses, AnInterfaceScoresByNearness)
{
    const struct {
        const char *own, *destination;
        int score;
    } cases[] = {
        {"192.168.1.2", "192.168.1.9", 5}, {"192.168.1.2", "192.168.1.200", 3},
        {"192.168.1.2", "192.168.7.1", 2}, {"10.0.0.1", "198.51.100.1", 0},
        {"172.16.0.1", "172.17.0.1", 3},
    };
    for (const auto& [own, destination, score] : cases) {
        const ifi_info interface {
            .address = at(own), .netmask = ipv4_address { 0xFFFFFF80 }
        };
        EXPECT_EQ(ifi_dest_match(interface, at(destination)), score) << destination;
    }
}

TEST(Sockets, TcpConnectsToAListenerAndFailsWithoutOne)
{
    // Bound but not listening: the port stays occupied, so the connection is sure to be refused.
    const unique_fd idle = tcp_bind(at("127.0.0.1"));
    EXPECT_FALSE(tcp_connect(local_address(idle.get()).value()));
    EXPECT_EQ(errno, ECONNREFUSED);

    const unique_fd listener = tcp_listen(at("127.0.0.1"));
    EXPECT_TRUE(tcp_connect(local_address(listener.get()).value()));
    EXPECT_EQ(wait_socket(listener.get(), POLLIN, 10s), POLLIN);
}

TEST(Sockets, UdpTellsTheRandomPortThatItBound)
{
    socket_address address = at("127.0.0.1");
    const unique_fd receiver = udp_bind(address);
    // udp_bind writes the chosen port back into its argument, which the sender below relies on.
    EXPECT_GE(getsockport(address), 5000);
    EXPECT_EQ(wait_socket(receiver.get(), POLLIN, 0s), 0);
    send_to(udp_connect(address).get(), as_bytes("x"));
    EXPECT_EQ(wait_socket(receiver.get(), POLLIN, 10s), POLLIN);
}

TEST(Sockets, AMessageCarriesDescriptorsOverAPathThatWasStale)
{
    const test::temp_root root;
    root.write("/tmp/link", "stale");
    // 120 characters do not fit the path field of a Unix socket address, 108 bytes on Linux.
    EXPECT_FALSE(unix_listen("/tmp/" + std::string(120, 'x')));
    const unique_fd listener = unix_listen("/tmp/link");
    const unique_fd near_end = unix_connect("/tmp/link");
    const unique_fd far_end = accept_socket(listener.get());

    ctlmsg sent{"take", {}, {1, 0, 3}};
    sent.descriptors.push_back(unix_datagram_listen("/tmp/first"));
    sent.descriptors.push_back(unix_datagram_listen("/tmp/second"));
    ASSERT_TRUE(send_ctlmsg(near_end.get(), sent));

    // Room for one descriptor and two bytes of data: the third byte and the second descriptor are
    // dropped, and the message still arrives.
    const ctlmsg received = recv_ctlmsg(far_end.get(), 1, 2).value();
    EXPECT_EQ(received.name, "take");
    EXPECT_EQ(received.data, (bytes{1, 0}));
    ASSERT_EQ(received.descriptors.size(), 1U);
    EXPECT_EQ(sockcmp(local_address(received.descriptors[0].get()).value(),
                      *socket_address::for_path("/tmp/first")),
              0);
}

TEST(Interfaces, LoopbackIsFoundByName)
{
    EXPECT_EQ(ifaddr("lo"), ipv4_loopback);
    EXPECT_EQ(getifaddr("nonesuch0"), std::nullopt);
    EXPECT_EQ(getifaddr(std::string(40, 'e')), std::nullopt);
}

TEST(EchoServer, IsAskedEightTimesAndBelievedForAMinute)
{
    test::stepped_clock clock;
    socket_address address = at("127.0.0.1");
    const unique_fd server = udp_bind(address);
    int requests = 0;
    std::string reply = "ECHOGWADDRRP\xC6\x33\x64\x07\x13\xC4";
    clock.neighbours = [&] {
        bytes buffer(32);
        socket_address client;
        while (const auto request = receive_from(server.get(), buffer, &client)) {
            EXPECT_EQ(as_text(*request), "ECHOGWADDRRQ");
            if (++requests > 1) // the first is lost
                send_to(server.get(), as_bytes(reply), client);
        }
    };

    echo_memory memory;
    ::unsetenv("ECHOSVR_ADDR");
    ::unsetenv("GKADDR");
    EXPECT_EQ(echo_gateway_addr(memory), std::nullopt);
    EXPECT_EQ(clock.elapsed(), 0s) << "without a setting nobody is asked";

    ::setenv("GKADDR", sock_ntop_host(address)->c_str(), 1);
    EXPECT_EQ(echo_gateway_addr(memory), at("198.51.100.7:5060"));
    clock.jump(59s);
    EXPECT_EQ(echo_gateway_addr(memory), at("198.51.100.7:5060"));
    // One lost request and one answered; the lookup after 59 s came from memory.
    EXPECT_EQ(requests, 2);

    // Now 61 s after the answer, so the memory has expired although it was used at 59 s. The reply
    // is one byte short and is ignored, so all eight tries are spent: 2 + 8 = 10.
    clock.jump(2s);
    reply.pop_back();
    EXPECT_EQ(echo_gateway_addr(memory), std::nullopt);
    EXPECT_EQ(requests, 10);
}

} // namespace
} // namespace pvx::ui
