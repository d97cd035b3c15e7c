// Call control's end of the link to the user interface, played by the test. It says nothing of its
// own accord.
#pragma once

#include "common/socket.h"

#include <vector>

namespace pvx::test {

class scripted_call_control {
public:
    scripted_call_control();

    /// One datagram, as it is. False when the user interface does not take it.
    bool send(std::string_view datagram);

    void serve();

    /// What has arrived since the last call. The line feed that must end a message is taken off,
    /// or else "<no line feed>" is added; a NUL is written as "<NUL>".
    std::vector<std::string> take_messages();

    /// Ends, so that nothing can be sent to it any more.
    void quit() { socket_.reset(); }

private:
    unique_fd socket_;
    std::vector<std::string> messages_;
};

} // namespace pvx::test
