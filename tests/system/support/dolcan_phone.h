// The real dolcan with pvxsim's media gateway, and the test as its user interface. Needs a
// private_network.
//
//     dolcan_phone alice("100", 5100), bob("200", 5200);
//     ASSERT_TRUE(alice.await_ready() && bob.await_ready());
//     ASSERT_TRUE(connect_call(alice, bob));
#pragma once

#include "common/socket.h"
#include "tests/system/support/gateway_standin.h"

#include <map>

namespace pvx::test {

struct phone_options {
    arguments options;        // after those for the account at kamailio, so they win
    std::string syscfg;       // the content of the store
    bool own_account = false; // the options alone describe server and account
    std::map<std::string, std::string> files; // further ones of the board, by path
    process::logging log = process::logging::kept;
};

class dolcan_phone {
public:
    dolcan_phone(std::string_view user, std::uint16_t sip_port, const phone_options& how = {});

    /// Waits until the line is registered and has its gateway.
    ::testing::AssertionResult await_ready();

    /// Sends a command such as "hd", "hu" or ":hold".
    void send(std::string_view command);

    /// Sends a number as pvxui does.
    void dial(std::string_view digits);

    /// Waits for the next message that begins like this, passing over the others.
    ::testing::AssertionResult await(std::string_view prefix, duration limit = patience);

    /// Waits until the gateway has no session left.
    ::testing::AssertionResult await_no_session();

    /// Every message so far.
    const std::vector<std::string>& messages();

    const std::string number;
    temp_root root{temp_root::use::for_other_processes};
    gateway_standin gateway{root};

private:
    void receive();

    unique_fd ui_socket_;
    socket_address line_address_;
    std::vector<std::string> messages_;
    std::size_t passed_ = 0;

public:
    process program; // last: it needs the sockets of the gateway and the UI
};

/// The caller lifts the handset and dials; true once the callee rings and the caller hears it.
::testing::AssertionResult ring(dolcan_phone& caller, dolcan_phone& callee);

/// The same, and the callee answers; true once both are connected.
::testing::AssertionResult connect_call(dolcan_phone& caller, dolcan_phone& callee);

} // namespace pvx::test
