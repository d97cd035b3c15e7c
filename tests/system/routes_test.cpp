// The route and trace utilities on a small network of namespaces:
//
//   phone --------- gateway --------- provider --------- server
//     192.168.7.2|.1     198.51.100.2|.1     203.0.113.1|.2
#include "runtime/interfaces.h"
#include "runtime/net.h"
#include "runtime/public_address.h"
#include "runtime/route_trace.h"
#include "runtime/sockaddr.h"
#include "tests/system/support/private_network.h"
#include "tests/system/support/process.h"

#include <gmock/gmock.h>

namespace pvx::ui {
namespace {

using testing::ElementsAre;

constexpr auto network_script = R"(
    mount -t tmpfs none /run
    for host in gateway provider server; do
        ip netns add $host
        ip netns exec $host sh -c 'echo 1 >/proc/sys/net/ipv4/ip_forward'
    done
    ip link add eth0 type veth peer name lan0 netns gateway
    ip -n gateway link add up0 type veth peer name lan0 netns provider
    ip -n provider link add up0 type veth peer name lan0 netns server
    port() { ip -n $1 address add $3/24 dev $2; ip -n $1 link set dev $2 up; }
    port gateway lan0 192.168.7.1; port gateway up0 198.51.100.2
    port provider lan0 198.51.100.1; port provider up0 203.0.113.1
    port server lan0 203.0.113.2
    ip -n gateway route add default via 198.51.100.1
    ip -n provider route add default via 198.51.100.2
    ip -n server route add default via 203.0.113.1

    ip address add 192.168.7.2/24 broadcast + dev eth0
    ip address add 192.168.8.2/24 dev eth0 label eth0:1
    ip link set eth0 up
    ip route add default via 192.168.7.1

    ip link add eth1 type veth peer unplugged
    ip address add 10.0.0.2/24 dev eth1
    ip link set eth1 up
)";

// Text that is no address throws here instead of passing for some other address.
ipv4_address ip(std::string_view text)
{
    return parse_ipv4(text).value();
}

struct Routes : testing::Test {
    // The members are initialised before this body runs, so sock is bound before eth0 and eth1
    // exist. That works because it is bound to the wildcard address.
    Routes() { shell(network_script); }

    // With -e the shell stops at the first command that fails, rather than going on with half a
    // network.
    void shell(const std::string& script) { test::run_command(root, {"sh", "-ec", script}); }

    test::private_network network;
    test::temp_root root;
    socket_address wildcard = ipv4_endpoint{ipv4_any, 5005};
    unique_fd sock = udp_bind(wildcard);
    const ipv4_endpoint server{ip("203.0.113.2")};
};

TEST_F(Routes, TheLongestMaskWinsAndThenTheLowestMetric)
{
    shell("ip route add 172.16.0.0/16 via 192.168.7.1 metric 1;"
          "ip route add 172.16.5.0/24 via 10.0.0.1 metric 50;"
          "ip route add 172.16.6.0/24 via 10.0.0.1 metric 20;"
          "ip route add 172.16.6.0/24 via 192.168.7.1 metric 10");
    EXPECT_EQ(findsaddr(ip("172.16.5.5")), "eth1");
    EXPECT_EQ(findsaddr(ip("172.16.6.5")), "eth0");
    EXPECT_EQ(ifi_select(sock.get(), server).value().address, sock_aton("192.168.7.2:5005"));
    EXPECT_EQ(getsockifaddr(sock.get(), ip("172.16.5.5")), sock_aton("10.0.0.2:5005"));
    ::setenv("USE_INTERFACE", "eth0", 1);
    // The route still leads to eth1, but the interface named in the environment takes precedence.
    EXPECT_EQ(getsockifaddr(sock.get(), ip("172.16.5.5")), sock_aton("192.168.7.2:5005"));

    shell("ip route delete default");
    EXPECT_EQ(findsaddr(server.address), std::nullopt);
}

TEST_F(Routes, InterfacesAreListedAndReachedByBroadcastAndMulticast)
{
    const auto names = [&](const ifi_wishes& wishes) {
        std::vector<std::string> found;
        for (const ifi_info& interface : get_ifi_info(sock.get(), wishes))
            found.push_back(interface.name);
        // Sorted, so that the checks do not depend on the order of the list.
        std::ranges::sort(found);
        return found;
    };
    EXPECT_THAT(names({}), ElementsAre("eth0", "eth1"));
    // An interface that is down is left out whatever the wishes, while the alias and lo show up
    // only when wished for.
    shell("ip link set eth1 down");
    EXPECT_THAT(names({.aliases = true, .loopback = true}), ElementsAre("eth0", "eth0:1", "lo"));
    // eth1 is down by now, so the first entry is eth0.
    const ifi_info eth0 = get_ifi_info(sock.get(), {.broadcast = true, .netmask = true}).at(0);
    EXPECT_EQ(eth0.broadcast, ip("192.168.7.255"));
    EXPECT_EQ(eth0.netmask, ip("255.255.255.0"));

    // The kernel hands a copy of both kinds to this host's own sockets.
    EXPECT_TRUE(broadcast(sock.get(), as_bytes("all"), 0, 5005));
    EXPECT_EQ(wait_socket(sock.get(), POLLIN, test::patience), POLLIN);
    socket_address group = sock_aton("239.1.2.3:5006").value();
    const unique_fd member = udp_bind(group);
    send_to(sock.get(), as_bytes("some"), group);
    EXPECT_EQ(wait_socket(member.get(), POLLIN, test::patience), POLLIN);
}

TEST_F(Routes, TheTraceFindsTheOuterAddressOfEachRouter)
{
    echo_memory no_echo_server;
    EXPECT_EQ(detect_gateway_addr(no_echo_server, server), sock_aton("198.51.100.2"));
    ::setenv("GATE_METRIC", "1", 1);
    EXPECT_EQ(trace_gateway_addr(server), sock_aton("203.0.113.1"));
}

TEST_F(Routes, TheTracePassesOverASilentRouterAndEndsInTheVoid)
{
    // "iif lo" matches packets that the provider itself creates. It goes on forwarding, but its
    // own ICMP messages are dropped, so it looks silent to a trace.
    shell("ip -n provider rule add iif lo ipproto icmp blackhole");
    ASSERT_EQ(get_outside_addr(server.address, 1, 300ms).code, trace_code::no_answer);
    EXPECT_EQ(get_gate_addr(server.address, 1, 1s).address, ip("198.51.100.2"));

    // This route to the single address is more specific than the default, so the gateway discards
    // the probes without an ICMP error, and nothing behind it ever sees them.
    shell("ip -n gateway route add blackhole 203.0.113.2");
    EXPECT_EQ(get_gate_addr(server.address, 1, 30ms).code, trace_code::no_answer);
}

} // namespace
} // namespace pvx::ui
