#include "phone/link/receive.h"

#include "common/console.h"
#include "common/files.h"
#include "phone/link/messages.h"
#include "phone/link/send.h"
#include "runtime/log.h"
#include "runtime/net.h"

namespace pvx::ui {
namespace {

using receive_buffer = std::array<std::uint8_t, 1024>;

constexpr std::uint16_t udp_control_port = 5005;

void process_lines(pvxui& ui, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        process_pvx_info(ui, line);
}

void pvxinfo_callback(pvxui& ui, int sock)
{
    receive_buffer buffer;
    socket_address sender;
    const auto received = receive_from(sock, buffer, &sender);
    if (!received) {
        if (errno != EAGAIN)
            log_link_error(ui, sock);
        return;
    }

    // A sender without a name, such as a page of the browser, cannot be answered.
    if (!sender.empty()) {
        ui.link.reply_addr = sender;
        ui.link.reply_sock = sock;
    }

    // The lines of a SIP MESSAGE are a stranger's words, not commands.
    const std::string_view text = as_text(*received);
    if (text.starts_with("MSG"))
        process_pvx_info(ui, text);
    else
        process_lines(ui, line_splitter().split(text, false));
}

void pvxui_info_callback(pvxui& ui)
{
    receive_buffer buffer;
    const ssize_t count =
        retry_interrupted([&] { return ::read(ui.link.pipe.get(), buffer.data(), buffer.size()); });
    if (count <= 0) {
        logsyserr();
        // We hold a pipe open for writing ourselves, so what ends is no pipe and stays at its end.
        if (count == 0)
            ui.link.pipe_watch.reset();
        return;
    }

    const std::string_view text = as_text(byte_view(buffer).first(count));
    print(" pvxui info buf = [%s];   len = %d \n ", text, count);
    const bool more_follows =
        text.size() == buffer.size() && wait_ready(ui.link.pipe.get(), POLLIN, monotonic_now());
    process_lines(ui, ui.link.pipe_lines.split(text, more_follows));
}

sock_registration watch_datagrams(pvxui& ui, const unique_fd& sock)
{
    return register_sock(sock.get(), POLLIN,
                         [&ui, fd = sock.get()](sock_flags) { pvxinfo_callback(ui, fd); });
}

} // namespace

bool open_control_socket(pvxui& ui)
{
    ui.link.sock = unix_datagram_listen(control_socket_path);
    if (!ui.link.sock)
        return false;
    ui.link.sock_watch = watch_datagrams(ui, ui.link.sock);
    return true;
}

bool open_info_pipe(pvxui& ui)
{
    ui.link.pipe = open_file(info_pipe_path, O_RDONLY | O_NONBLOCK);
    if (!ui.link.pipe)
        return false;
    ui.link.pipe_writer = open_file(info_pipe_path, O_WRONLY | O_NONBLOCK);
    ui.link.pipe_watch =
        register_sock(ui.link.pipe.get(), POLLIN, [&ui](sock_flags) { pvxui_info_callback(ui); });
    return true;
}

bool udp_init(pvxui& ui)
{
    socket_address address(ipv4_endpoint{ipv4_any, udp_control_port});
    ui.link.udp_sock = udp_bind(address);
    if (!ui.link.udp_sock) {
        logfail();
        return false;
    }
    ui.link.udp_watch = watch_datagrams(ui, ui.link.udp_sock);
    return true;
}

} // namespace pvx::ui
