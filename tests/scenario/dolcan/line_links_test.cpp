// The line's links: a user interface that is deaf, remote or a console, and a gateway that goes
// away.
#include "tests/scenario/dolcan/support/scenario.h"

#include <fcntl.h>
#include <unistd.h>

namespace pvx::test {
namespace {

using LineLinks = Scenario;

/// Puts a descriptor in the place of a standard one for as long as it lives.
class redirection {
public:
    // The copy has to be made before dup2 closes the standard descriptor, and stdout is flushed in
    // between so that text printed earlier still goes to its old place.
    redirection(int standard, const unique_fd& other) : standard_(standard), saved_(dup(standard))
    {
        std::fflush(stdout);
        dup2(other.get(), standard);
    }
    ~redirection() { dup2(saved_.get(), standard_); }

private:
    int standard_;
    // Members are destroyed after the body of the destructor, so the copy is still open when it is
    // put back, and is closed then.
    unique_fd saved_;
};

struct pipe_ends {
    pipe_ends()
    {
        std::array<int, 2> ends{};
        // Non-blocking, so that reading an empty pipe returns at once instead of stopping the
        // test.
        EXPECT_EQ(pipe2(ends.data(), O_NONBLOCK), 0);
        reading.reset(ends[0]);
        writing.reset(ends[1]);
    }

    unique_fd reading;
    unique_fd writing;
};

TEST_F(LineLinks, DeafUiHoldsNothingUpAndThenGetsTheNewestMessagesInOrder)
{
    start();
    peer_call call = connect_incoming();
    ui.reads = false;
    constexpr int keys = 900; // more than the socket and the line's queue hold
    for (int key = 1; key <= keys; ++key) {
        const sip_extras info{
            {}, "Signal=" + std::to_string(key) + "\r\n", "application/dtmf-relay"};
        call.request("INFO", info);
    }
    // The SIP side has to answer while nobody reads the user interface's socket.
    EXPECT_EQ(peer.request("OPTIONS").final_status(), 200);
    clock.advance(60s);
    ui.reads = true;
    clock.advance(1s);

    std::vector<int> numbers;
    for (const std::string& message : ui.messages())
        numbers.push_back(std::stoi(message.substr(5)));
    // Fewer than 900 show that some were dropped. As the rest are in order and end with 900, what
    // was given up was not the newest.
    ASSERT_THAT(numbers, SizeIs(testing::AllOf(testing::Ge(256U), testing::Lt(900U))));
    EXPECT_TRUE(std::ranges::is_sorted(numbers));
    EXPECT_EQ(numbers.back(), keys);
}

TEST_F(LineLinks, UiAtAnInternetAddressGetsItsMessagesAndMayGoAway)
{
    unique_fd remote = open_socket(AF_INET, SOCK_DGRAM);
    // Port 0 lets the system choose a free one; the address then given to "--ui" is read back from
    // the socket.
    ASSERT_TRUE(bind_socket(remote.get(), ipv4_endpoint{ipv4_loopback, 0}));
    start({"--no-ui", "--mg", "/tmp/mg0", "--ui", to_string(*local_address(remote.get())->ipv4())});

    bytes buffer(100);
    socket_address sender;
    // The greeting also tells where the line sends from, which is the address that the "hd" below
    // has to go to.
    ASSERT_EQ(as_text(receive_from(remote.get(), buffer, &sender).value()), "RSIP");
    send_to(remote.get(), as_bytes("hd\n"), sender);
    clock.settle();
    std::string last;
    // Empties the socket and keeps the newest message only.
    while (const auto message = receive_from(remote.get(), buffer))
        last = as_text(*message);
    EXPECT_EQ(last, std::string("dl") + '\0');

    remote.reset(); // each message now comes back as an error, which must not spin the loop
    // A call that still gets its 100 and 180 shows that the line goes on working without its user
    // interface.
    EXPECT_THAT(peer.invite().statuses(), ElementsAre(100, 180));
}

TEST_F(LineLinks, ConsoleTakesLinesInPiecesAndKeepsPrintingAfterItsInputHasEnded)
{
    pipe_ends input;
    pipe_ends output;
    {
        const redirection in(STDIN_FILENO, input.reading);
        const redirection out(STDOUT_FILENO, output.writing);
        start({"--no-ui", "--mg", "/tmp/mg0"});
        // The number 200 is split over two writes, so the line must keep "20" until the rest of
        // its line has come.
        write_all(input.writing.get(), as_bytes("hd\n20"));
        clock.settle();
        write_all(input.writing.get(), as_bytes("0\n"));
        // Ends the console's input before the call is refused; the refusal has to be printed all
        // the same.
        input.writing.reset();
        clock.advance(1s);
        peer.take_call().respond(404);
        clock.advance(30s);
    }
    // With the writing end closed, read_all comes to the end of the pipe.
    output.writing.reset();
    EXPECT_THAT(peer.requests("INVITE").at(0).uri(), StartsWith("sip:200@"));
    EXPECT_THAT(read_all(output.reading.get()).value(),
                HasSubstr("\033[1;36mdisplay VACANT NUMBER\n\033[0m"));
}

TEST_F(LineLinks, GatewaysThatAcceptAndNeverAnswerDoNotStopTheSipSide)
{
    gateway.stalled = add_line().gateway.stalled = true;
    start({"--syscfg"});
    clock.advance(30s);
    EXPECT_EQ(peer.request("OPTIONS").final_status(), 200);
    // 30 s were asked for, so the two silent gateways together may cost less than 15 s of waiting.
    EXPECT_LT(clock.elapsed(), 45s);

    // Only the first line's gateway answers again. The other stays stalled and must not keep this
    // line from taking a call.
    gateway.stalled = false;
    clock.advance(12s);
    EXPECT_EQ(connect_incoming().final_status(), 200);
}

TEST_F(LineLinks, GatewayIsSoughtEverySecondAndItsNewCodecsAreOffered)
{
    start();
    const std::size_t connections = gateway.connection_count();
    gateway.vanish();
    clock.advance(5500ms);
    // Without a gateway there is no voice to offer, so the caller gets 500 at once instead of a
    // phone that rings in vain.
    EXPECT_EQ(peer.invite().final_status(), 500);

    gateway.codecs = {"alaw"};
    gateway.come_back();
    clock.advance(1s);
    EXPECT_EQ(gateway.connection_count(), connections);
    // A-law has the RTP payload type 8. The line end right after it shows that no codec from
    // before the loss is still offered.
    EXPECT_THAT(place_call().invite().body(), HasSubstr("RTP/AVP 8\r\n"));
}

} // namespace
} // namespace pvx::test
