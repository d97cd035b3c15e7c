/*
 * Stands in for the program at the other end of a line's Unix datagram socket. serve() collects
 * what the line sends, and commands go out through send_datagram(), which settles the clock.
 */
#include "tests/scenario/dolcan/support/scripted_ui.h"

#include "common/format.h"

#include <stdexcept>

namespace pvx::test {

scripted_ui::scripted_ui(stepped_clock& clock, int index)
    : clock_(clock), socket_(open_socket(AF_UNIX, SOCK_DGRAM)),
      line_address_(socket_address::for_path(format("/tmp/.pvxui_cli%d", index)).value())
{
    if (!bind_socket(socket_.get(), *socket_address::for_path(format("/tmp/.pvxui%d", index))))
        throw std::runtime_error(format("the user interface cannot bind its socket: %m"));
}

void scripted_ui::serve()
{
    // While `reads` is false nothing is received, so the loop ends at once.
    while (const auto datagram = reads ? receive_from(socket_.get(), buffer_) : std::nullopt) {
        std::string_view text = datagrams_.emplace_back(as_text(*datagram));
        // One closing NUL is dropped from the message; datagrams_ keeps it.
        if (text.ends_with('\0'))
            text.remove_suffix(1);
        messages_.emplace_back(text);
    }
}

void scripted_ui::send_datagram(std::string_view datagram)
{
    // A failed send throws, so a test cannot go on as if the line had the command.
    if (send_to(socket_.get(), as_bytes(datagram), line_address_) < 0)
        throw std::runtime_error(format("the line takes no command: %m"));
    clock_.settle();
}

void scripted_ui::send(std::string_view command)
{
    send_datagram(std::string(command) + '\n');
}

void scripted_ui::dial(std::string_view number)
{
    send(std::string(number) + '\0');
}

} // namespace pvx::test
