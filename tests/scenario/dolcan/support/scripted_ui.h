// The user interface of one line. Whatever sends a command also runs the phone until it is at rest.
#pragma once

#include "common/socket.h"
#include "tests/support/stepped_clock.h"

#include <vector>

namespace pvx::test {

class scripted_ui {
public:
    /// Listens at the default path of the line with this index.
    scripted_ui(stepped_clock& clock, int index);

    /// Reads what has arrived. Never waits.
    void serve();

    /// The line's messages since the last take or clear, without their NULs.
    const std::vector<std::string>& messages() const { return messages_; }
    std::vector<std::string> take() { return std::exchange(messages_, {}); }
    void clear() { messages_.clear(); }

    /// Every datagram so far, as it came.
    const std::vector<std::string>& datagrams() const { return datagrams_; }

    /// A command, to which the newline is added.
    void send(std::string_view command);
    void send_datagram(std::string_view datagram);

    void lift() { send("hd"); }
    void hang_up() { send("hu"); }

    /// A dial string, with the NUL that the real one puts before the newline.
    void dial(std::string_view number);

    bool reads = true; // while false, the messages pile up in the socket

private:
    stepped_clock& clock_;
    unique_fd socket_;
    socket_address line_address_;
    bytes buffer_ = bytes(0xFFFF);
    std::vector<std::string> messages_;
    std::vector<std::string> datagrams_;
};

} // namespace pvx::test
