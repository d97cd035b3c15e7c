// What ./run starts, on a terminal of the test's own.
#include "common/format.h"
#include "sim/base/root.h"
#include "sim/web/records.h"
#include "tests/system/support/gateway_standin.h"
#include "tests/system/support/kamailio.h"
#include "tests/system/support/private_network.h"

#include <csignal>
#include <gmock/gmock.h>
#include <sys/ioctl.h>

namespace pvx::test {
namespace {

using namespace testing;

// Runs the built pvxsim on a pseudo-terminal, types keys at it and checks the screen, the reports
// of its parts and its exit status. start() makes a new terminal and process on the same home, so
// a second start in one test sees what the first left there. The checks that wait go through
// comes_to(), which moves the desk's output into written while it polls, so written gathers what
// has been read since the last start().
class Desk : public Test {
protected:
    void start(std::string_view options = "", unsigned short columns = 80)
    {
        // Clearing written keeps the text of an earlier run from satisfying writes() or spoiling a
        // match on the whole output.
        desk.reset();
        written.clear();
        // O_NONBLOCK lets comes_to() read until nothing is left without getting stuck, and
        // O_CLOEXEC keeps this end out of child processes, which could otherwise hold the terminal
        // open after it is closed here.
        terminal.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        const winsize size{24, columns};
        ASSERT_TRUE(::unlockpt(terminal.get()) == 0 &&
                    ::ioctl(terminal.get(), TIOCSWINSZ, &size) == 0);

        // In a session of its own, so that the terminal becomes its controlling one.
        const std::string script = format("exec \"$0\" desk --home . %s <>%s >&0 2>&0", options,
                                          ::ptsname(terminal.get()));
        // The program's path comes after the script and so becomes its $0. The shell's exec and
        // setsid's --wait let the program's exit status reach exit_status().
        desk.emplace(home,
                     arguments{"setsid", "--wait", "sh", "-c", script, built_program("pvxsim")},
                     arguments{"TERM=vt100"});
    }

    bool comes_to(const std::function<bool()>& condition)
    {
        // Reading before the condition is looked at also keeps the terminal's buffer from filling
        // up and blocking the desk.
        return wait_until([&] {
            std::array<char, 4096> block;
            for (ssize_t count; (count = ::read(terminal.get(), block.data(), block.size())) > 0;)
                written.append(block.data(), count);
            return condition();
        });
    }

    bool writes(std::string_view text)
    {
        return comes_to([&] { return contains(written, text); });
    }

    bool reports(const std::string& phone, std::string_view part, std::string_view text)
    {
        const sim::scoped_root scope(home.path("/" + phone));
        return comes_to(
            [&] { return contains(sim::ask(part).value_or(sim::report()).text(), text); });
    }

    void type(std::string_view keys) { write_all(terminal.get(), as_bytes(keys)); }

    std::optional<int> exit_status()
    {
        return comes_to([&] { return !desk->running(); })
                   ? std::optional(WEXITSTATUS(*desk->wait()))
                   : std::nullopt;
    }

    private_network network;
    temp_root home{temp_root::use::for_other_processes};
    std::optional<process> desk;
    unique_fd terminal; // closing it hangs up on the desk
    std::string written;
};

TEST_F(Desk, TwoPhonesCallEachOtherAndKeepTheirListsAfterCtrlC)
{
    start();
    ASSERT_TRUE(reports("101", "display", "101 Alice"));
    ASSERT_TRUE(reports("102", "display", "102 Bob"));
    ASSERT_TRUE(reports("101", "gateway", "connections=2"));
    ASSERT_TRUE(reports("102", "gateway", "connections=2"));
    type(" ");
    ASSERT_TRUE(writes("PHONE NO:"));
    type("102\n");
    ASSERT_TRUE(writes("RINGING"));
    type("\t ");
    ASSERT_TRUE(writes("ulaw"));
    type(" ");
    const sim::scoped_root bob(home.path("/102"));
    ASSERT_TRUE(comes_to([] { return !sim::read_call_list("call_in").empty(); }));

    type("\x03");
    EXPECT_EQ(exit_status(), 0);
    // A port still in use here would mean that something outlived the desk.
    for (const std::uint16_t port : std::array<std::uint16_t, 3>{5160, 5162, 5164})
        EXPECT_FALSE(udp_port_is_bound(port) || tcp_port_listens(port)) << port;

    start();
    ASSERT_TRUE(reports("102", "display", "102 Bob"));
    // bob still names the root of phone 102, and one entry means that the restart neither lost nor
    // doubled the call.
    EXPECT_THAT(sim::read_call_list("call_in"), SizeIs(1));
    type("q");
    EXPECT_EQ(exit_status(), 0);
}

TEST_F(Desk, OnePhoneRegistersWithAPasswordThatIsNeitherShownNorKept)
{
    const kamailio server;
    start("--server 127.0.0.1 --user 300");
    ASSERT_TRUE(writes("Password"));
    type(format("%s\n", kamailio::password));
    EXPECT_TRUE(server.await_log("SIP> challenged REGISTER"));
    EXPECT_TRUE(reports("300@127.0.0.1", "display", " 300\n"));
    type("q");
    EXPECT_EQ(exit_status(), 0);

    EXPECT_THAT(written, Not(HasSubstr(kamailio::password)));
    // grep exits with 1 when it finds nothing and with 2 on an error, so a missing directory fails
    // here too.
    EXPECT_EQ(process(home, {"grep", "-rwI", kamailio::password, "300@127.0.0.1"}).wait(),
              W_EXITCODE(1, 0));
}

TEST_F(Desk, SmallTerminalAndBusyPortGetOneSentenceEach)
{
    start("", 60);
    EXPECT_EQ(exit_status(), 1);
    // The pattern must match the whole output, so a second line would fail it.
    EXPECT_THAT(written, MatchesRegex("The terminal is 60 by 24[^\n]*\n"));

    const unique_fd squatter = open_socket(AF_INET, SOCK_DGRAM);
    ASSERT_TRUE(bind_socket(squatter.get(), ipv4_endpoint{ipv4_loopback, 5164}));
    start();
    EXPECT_EQ(exit_status(), 1);
    EXPECT_THAT(written, MatchesRegex("UDP port 5164 [^\n]*--port[^\n]*\n"));
}

} // namespace
} // namespace pvx::test
