/*
 * Runs baresip as a child process and drives it over its local TCP command port. The constructor
 * writes the configuration, starts the program, connects and waits for the registration, so
 * commands can follow at once. Commands go out and events come in on that one connection, with
 * received text gathered in unread_ until an awaited event is found.
 */
#include "tests/system/support/baresip.h"

#include "common/format.h"
#include "common/socket.h"
#include "tests/system/support/kamailio.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace pvx::test {
namespace {

constexpr ipv4_endpoint control_address{ipv4_loopback, 4444};

// Called while process_ is being initialised, so root_ must already be constructed and the files
// are in place before baresip starts.
arguments configure(const temp_root& root, std::string_view user)
{
    std::filesystem::copy_file(source_file("tests/system/peers/baresip.config"),
                               root.path("/config"));
    // With answermode=auto baresip takes calls without being told to.
    root.write("/accounts", format("<sip:%s@%s;transport=udp>;auth_pass=%s;regint=600;"
                                   "answermode=auto;audio_codecs=PCMU/8000/1,PCMA/8000/1\n",
                                   user, kamailio::address, kamailio::password));
    return {"baresip", "-4", "-f", root.path()};
}

} // namespace

baresip::baresip(std::string_view user) : process_(root_, configure(root_, user))
{
    // ASSERT macros cannot be used in a constructor, so a failure here is recorded and the
    // remaining steps still run.
    EXPECT_TRUE(wait_until([] { return tcp_port_listens(control_address.port); }))
        << "baresip does not listen for commands; it printed\n"
        << process_.output_tail();
    control_ = open_socket(AF_INET, SOCK_STREAM);
    EXPECT_TRUE(connect_socket(control_.get(), control_address, patience))
        << "cannot connect to baresip's commands";
    EXPECT_TRUE(process_.await_output("200 OK")) << "baresip did not register";
}

void baresip::command(std::string_view name, std::string_view parameter)
{
    // Both values are pasted in unescaped, so they must contain no quotes or backslashes.
    const std::string json = format(R"({"command":"%s","params":"%s"})", name, parameter);
    // The JSON is framed as a netstring, its length in front and a comma behind: "dial" with "100"
    // gives 33:{"command":"dial","params":"100"},
    EXPECT_TRUE(send_all(control_.get(), as_bytes(format("%d:%s,", json.size(), json)),
                         monotonic_now() + patience));
}

::testing::AssertionResult baresip::await_event(std::string_view type)
{
    const std::string mark = format(R"("type":"%s")", type);
    std::size_t at = std::string::npos;
    if (wait_until([&] {
            bytes buffer(4096);
            if (const auto received = receive_from(control_.get(), buffer))
                unread_ += as_text(*received);
            // The search covers all the text gathered so far, so a mark split between two reads is
            // still found.
            return (at = unread_.find(mark)) != std::string::npos;
        })) {
        // Everything up to the mark is dropped, including other events before it. Events must
        // therefore be awaited in the order they arrive, and a second wait for the same type needs
        // a new event.
        unread_.erase(0, at + mark.size());
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "baresip sent no " << type << " but\n"
                                         << tail(unread_) << "\nand printed\n"
                                         << process_.output_tail();
}

std::string baresip::recording() const
{
    std::string latest; // the names begin with the date and time
    for (const auto& entry : std::filesystem::directory_iterator(root_.path())) {
        if (entry.path().string().ends_with("-dec.wav"))
            latest = std::max(latest, entry.path().string());
    }
    // Empty if there is no such recording yet.
    return latest;
}

} // namespace pvx::test
