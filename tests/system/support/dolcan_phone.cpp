/*
 * Drives a dolcan process over a UNIX datagram socket, playing the part of its user interface. The
 * constructor binds that socket and writes the board's files before the process starts;
 * await_ready() then waits for the registration and for the gateway's connections. receive()
 * collects incoming messages, and await() walks through them with a position that never moves
 * back, so a message that was passed over is not matched later. ring() and connect_call() string
 * these steps together for two phones.
 */
#include "tests/system/support/dolcan_phone.h"

#include "common/format.h"
#include "sim/base/root.h"
#include "tests/system/support/kamailio.h"

namespace pvx::test {
namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// The line's watch and control connections.
constexpr int idle_gateway_connections = 2;

unique_fd bind_ui_socket(const temp_root& root)
{
    const sim::scoped_root scope(root.path());
    unique_fd socket = open_socket(AF_UNIX, SOCK_DGRAM);
    EXPECT_TRUE(bind_socket(socket.get(), *socket_address::for_path("/tmp/.pvxui0")));
    return socket;
}

arguments prepare(const temp_root& root, const std::string& user, std::uint16_t sip_port,
                  const phone_options& how)
{
    root.write("/etc/resolv.conf", "nameserver 127.0.0.1\n");
    root.write("/etc/hosts", "");
    root.write("/etc/syscfg", how.syscfg);
    for (const auto& [path, content] : how.files)
        root.write(path, content);

    arguments command{built_program("dolcan"), "--lport", std::to_string(sip_port)};
    if (!how.own_account)
        command.insert(command.end(), {"-s", kamailio::address, "-u", user, "-l", user, "-n",
                                       "Name" + user, "-p", kamailio::password});
    command.insert(command.end(), how.options.begin(), how.options.end());
    return command;
}

} // namespace

// Members are initialised in the order of their declaration: root and gateway first, then the UI
// socket, and program last. prepare() runs as an argument of program, so the files are in place
// before the process exists.
dolcan_phone::dolcan_phone(std::string_view user, std::uint16_t sip_port, const phone_options& how)
    : number(user), ui_socket_(bind_ui_socket(root)),
      program(root, prepare(root, number, sip_port, how), {}, how.log)
{
}

AssertionResult dolcan_phone::await_ready()
{
    if (auto registered = await("SVRD"); !registered)
        return registered;
    if (!wait_until(
            [this] { return to_int(gateway.state()["connections"]) >= idle_gateway_connections; }))
        return AssertionFailure() << number << " did not connect to its gateway";
    return AssertionSuccess();
}

void dolcan_phone::send(std::string_view command)
{
    // Reading first stores the sender of the latest datagram in line_address_, which is where the
    // command goes.
    receive();
    EXPECT_GT(send_to(ui_socket_.get(), as_bytes(format("%s\n", command)), line_address_), 0)
        << command;
}

void dolcan_phone::dial(std::string_view digits)
{
    // Appended as a character, the NUL counts in the string's length and so reaches send().
    send(std::string(digits) + '\0');
}

AssertionResult dolcan_phone::await(std::string_view prefix, duration limit)
{
    // One deadline covers the whole wait, so a stream of other messages does not prolong it.
    const instant deadline = monotonic_now() + limit;
    const std::size_t first = passed_;
    // Messages are looked at before the first wait, so one that came earlier and was not passed
    // yet also counts.
    do {
        receive();
        while (passed_ < messages_.size()) {
            if (messages_[passed_++].starts_with(prefix))
                return AssertionSuccess();
        }
    } while (wait_ready(ui_socket_.get(), POLLIN, deadline));

    return AssertionFailure() << number << " got no \"" << prefix << "\", but "
                              << ::testing::PrintToString(
                                     std::vector(messages_.begin() + first, messages_.end()));
}

AssertionResult dolcan_phone::await_no_session()
{
    if (wait_until([this] { return gateway.sessions() == 0; }))
        return AssertionSuccess();
    return AssertionFailure() << "the gateway of " << number << " says\n" << gateway.state().text();
}

const std::vector<std::string>& dolcan_phone::messages()
{
    // This leaves passed_ alone, so await() can still find what is listed here.
    receive();
    return messages_;
}

void dolcan_phone::receive()
{
    bytes buffer(2048);
    while (const auto datagram = receive_from(ui_socket_.get(), buffer, &line_address_))
        messages_.emplace_back(split_once(as_text(*datagram), '\0').before);
}

AssertionResult ring(dolcan_phone& caller, dolcan_phone& callee)
{
    caller.send("hd");
    if (auto dial_tone = caller.await("dl"); !dial_tone)
        return dial_tone;
    caller.dial(callee.number);
    if (auto ringing = callee.await("rg"); !ringing)
        return ringing;
    // Each phone keeps its own unread messages, so "wt" may reach the caller before "rg" reaches
    // the callee.
    return caller.await("wt");
}

AssertionResult connect_call(dolcan_phone& caller, dolcan_phone& callee)
{
    if (auto ringing = ring(caller, callee); !ringing)
        return ringing;
    callee.send("hd");
    if (auto answered = callee.await("callstate"); !answered)
        return answered;
    return caller.await("callstate");
}

} // namespace pvx::test
