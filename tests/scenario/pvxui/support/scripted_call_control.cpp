#include "tests/scenario/pvxui/support/scripted_call_control.h"

#include <array>

namespace pvx::test {

scripted_call_control::scripted_call_control() : socket_(open_socket(AF_UNIX, SOCK_DGRAM))
{
    bind_socket(socket_.get(), socket_address::for_path("/tmp/.pvxui_cli0").value());
}

bool scripted_call_control::send(std::string_view datagram)
{
    const socket_address ui = socket_address::for_path("/tmp/.pvxui").value();
    return send_to(socket_.get(), as_bytes(datagram), ui) >= 0;
}

void scripted_call_control::serve()
{
    std::array<std::uint8_t, 2048> buffer{};
    while (const auto datagram = receive_from(socket_.get(), buffer)) {
        std::string& text = messages_.emplace_back(as_text(*datagram));
        if (text.ends_with('\n'))
            text.pop_back();
        else
            text += "<no line feed>";
        if (const auto nul = text.find('\0'); nul != std::string::npos)
            text.replace(nul, 1, "<NUL>");
    }
}

std::vector<std::string> scripted_call_control::take_messages()
{
    serve();
    return std::exchange(messages_, {});
}

} // namespace pvx::test
