// The ways to a server from behind a NAT or a firewall, against servers written by others.
#include "common/text.h"
#include "net/srv.h"
#include "net/stun_tools.h"
#include "tests/support/scripted_relay.h"
#include "tests/system/support/dolcan_phone.h"
#include "tests/system/support/kamailio.h"
#include "tests/system/support/private_network.h"

#include <gmock/gmock.h>

#include <sys/wait.h>

namespace pvx::test {
namespace {

using testing::HasSubstr;

// How often the phone sends its keepalive to a relay.
constexpr auto relay_keepalive_period = 30s;

struct Reachability : testing::Test {
    /// Dante knows only the machine's accounts, so this mount namespace gets some of its own.
    void start_dante()
    {
        root.write("/etc/passwd", "root:x:0:0::/:/bin/sh\nphone:x:1000:1000::/:/bin/false\n");
        root.write("/etc/shadow", // the password is "secret"
                   "phone:$6$relaytest$NEtlLXPq6Ac6so1CMkVmsKqc41MDC08rJGqavek0.uhqN4S/0MdckcJu09cY"
                   "bSW4dZN6Gdi.bjjwuC7fwmfNR/:19000:0:99999:7:::\n");
        for (const char* file : {"/etc/passwd", "/etc/shadow"})
            run_command(root, {"mount", "--no-mtab", "--bind", root.path(file), file});
        server.emplace(root,
                       arguments{"danted", "-f", source_file("tests/system/peers/danted.conf"),
                                 "-p", root.path("/tmp/danted.pid")});
        ASSERT_TRUE(wait_until([] { return tcp_port_listens(1080); }));
    }

    /// Dante relays neither part of a keepalive, but logs both: the bytes on the control
    /// connection as unexpected, and the datagram as one for a place that does not exist.
    std::size_t keepalives_seen() const
    {
        const std::string log = server->output();
        const auto lines_with = [lines = split(log, '\n')](std::string_view part) {
            return static_cast<std::size_t>(std::ranges::count_if(
                lines, [part](std::string_view line) { return contains(line, part); }));
        };
        return std::min(lines_with("unexpected bytes over control connection"),
                        lines_with("could not resolve target address 0.0.0.0.0"));
    }

    private_network network;
    temp_root root;
    std::optional<process> server;
};

TEST_F(Reachability, LearnsItsAddressFromCoturnAndIsCalledThere)
{
    const kamailio registrar;
    server.emplace(root, arguments{"turnserver", "-n", "-S", "-L", "127.0.0.1", "--no-tcp",
                                   "--no-tls", "--no-dtls", "--no-cli", "-m", "1", "-l", "stdout",
                                   "--pidfile", root.path("/tmp/pid"), "-b", root.path("/tmp/db")});
    // Registered under the address that it starts with, it could not be called.
    dolcan_phone callee("100", 5100, {{"-x", "127.0.0.1", "--portfwd", "192.0.2.1:9"}});
    dolcan_phone caller("200", 5200);
    ASSERT_TRUE(callee.await_ready());
    ASSERT_TRUE(caller.await_ready());
    EXPECT_THAT(callee.program.output(), HasSubstr("NAT IP:127.0.0.1:5100"));

    ASSERT_TRUE(connect_call(caller, callee));
    caller.gateway.speak(600);
    callee.gateway.speak(800);
    EXPECT_TRUE(callee.gateway.hears({600}));
    EXPECT_TRUE(caller.gateway.hears({800}));
}

// The call lasts until one of the phone's periodic keepalives has gone through Dante, or with
// PVX_DANTE_MINUTES=11 for eleven minutes. Dante answers none of the keepalives.
TEST_F(Reachability, RegistersAndCallsThroughDante)
{
    const kamailio registrar({"FORCE_RPORT"});
    start_dante();
    dolcan_phone caller("100", 5100,
                        {{"--relay-server", "127.0.0.1:1081,127.0.0.1", "--relay-port", "1080",
                          "--relay-user", "phone", "--relay-passwd", "secret", "--relay-encrypt"}});
    dolcan_phone callee("200", 5200);
    ASSERT_TRUE(caller.await_ready());
    ASSERT_TRUE(callee.await_ready());
    EXPECT_THAT(server->output(), HasSubstr("udpassociate"));
    ASSERT_TRUE(wait_until([&] { return keepalives_seen() > 0; })) << "none with the association";

    ASSERT_TRUE(connect_call(caller, callee));
    const std::size_t before_call = keepalives_seen();
    const instant end =
        monotonic_now() + std::chrono::minutes(to_int(text_of(std::getenv("PVX_DANTE_MINUTES"))));
    const instant latest = std::max(end, monotonic_now() + relay_keepalive_period) + patience;
    for (int tone = 600; monotonic_now() < end || keepalives_seen() == before_call;
         tone = 1400 - tone) {
        ASSERT_TRUE(monotonic_now() < latest) << "no keepalive reached Dante in the call";
        caller.gateway.speak(tone);
        ASSERT_TRUE(callee.gateway.hears({tone}));
        ASSERT_TRUE(caller.program.running());
    }

    // After the keepalive the call still carries voice, and the association a new call.
    caller.gateway.speak(700);
    EXPECT_TRUE(callee.gateway.hears({700}));
    callee.gateway.speak(900);
    EXPECT_TRUE(caller.gateway.hears({900}));
    caller.send("hu");
    ASSERT_TRUE(callee.await_no_session());
    callee.send("hu");
    ASSERT_TRUE(connect_call(caller, callee));
    caller.send("hu");
    EXPECT_TRUE(callee.await_no_session());
}

TEST_F(Reachability, EndsWhenDanteEndsTheAssociation)
{
    start_dante();
    dolcan_phone phone("100", 5100,
                       {{"--relay-server", "127.0.0.1:1080", "--relay-user", "phone",
                         "--relay-passwd", "secret"}});
    ASSERT_TRUE(phone.program.await_output("udp bind succeed"));
    server.reset(); // with its children: asked to stop, Dante lets the association go on
    EXPECT_EQ(phone.program.wait(), W_EXITCODE(255, 0));
}

TEST_F(Reachability, EndsWhenDanteRefusesItsPassword)
{
    start_dante();
    dolcan_phone phone("100", 5100,
                       {{"--relay-server", "127.0.0.1:1080", "--relay-user", "phone",
                         "--relay-passwd", "guessed"}});
    EXPECT_EQ(phone.program.wait(), W_EXITCODE(255, 0));
    EXPECT_THAT(phone.program.output(),
                AllOf(HasSubstr("cannot bind relay socket!"), Not(HasSubstr("guessed"))));
}

TEST_F(Reachability, RegistersThroughARelayThatSpeaksTheKvtMethod)
{
    const kamailio registrar({"FORCE_RPORT"});
    scripted_relay relay;
    relay.method = 0xC5;
    dolcan_phone phone("100", 5100,
                       {{"--relay-server", to_string(relay.address()), "--relay-user", "phone",
                         "--relay-passwd", "secret", "--relay-encrypt"}});
    ASSERT_TRUE(wait_until([&] {
        relay.serve();
        return bool(phone.await("SVRD", 0s));
    }));
    for (const bytes& datagram : relay.datagrams)
        EXPECT_THAT(as_text(datagram), Not(HasSubstr("REGISTER")));
}

TEST_F(Reachability, SrvLookUpReadsDnsmasq)
{
    root.write("/etc/resolv.conf", "nameserver 127.0.0.2\n");
    EXPECT_FALSE(dolcan::getsrvadr("pbx.test")) << "no server yet";

    server.emplace(root,
                   arguments{"dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--no-resolv",
                             "--no-hosts", "--listen-address=127.0.0.2", "--bind-interfaces",
                             "--local=/test/", "--srv-host=_sip._udp.pbx.test,sip.pbx.test,5080,10",
                             "--srv-host=_sip._udp.pbx.test,sip.pbx.test.test,5070,20",
                             "--host-record=sip.pbx.test,10.0.0.1",
                             "--host-record=sip.pbx.test.test,10.0.0.2"});
    ASSERT_TRUE(wait_until([] { return udp_port_is_bound(53); }));

    EXPECT_EQ(dolcan::getsrvadr("pbx.test"), (ipv4_endpoint{{0x0A000001}, 5080}));
    EXPECT_EQ(dolcan::get_secondary_server(dolcan::getsrvaddress("pbx.test", "_sip._udp")),
              (ipv4_endpoint{{0x0A000002}, 5070}));
    EXPECT_FALSE(dolcan::getsrvadr("other.test"));
}

TEST_F(Reachability, LocalInterfacesLeaveOutLoopback)
{
    run_command(root, {"ip", "address", "add", "10.1.2.3/32", "dev", "lo"});
    EXPECT_THAT(dolcan::stunFindLocalInterfaces(), testing::ElementsAre(ipv4_address{0x0A010203}));
}

} // namespace
} // namespace pvx::test
