#include "common/console.h"
#include "common/files.h"
#include "kernel/log.h"
#include "line/links.h"
#include "line/ui_commands.h"
#include "model/app.h"
#include "model/ui_messages.h"

namespace pvx::dolcan {
namespace {

constexpr std::size_t max_command = 65534;

// A Unix socket polls as writable even while its receiver is full, so a user interface that does
// not read is tried again after a pause, which grows for as long as it stays deaf.
constexpr milliseconds shortest_send_pause = 2ms;
constexpr milliseconds longest_send_pause = 500ms;

byte_span command_buffer(line& ln)
{
    return byte_span(app_of(ln).gs_buffer).first(max_command);
}

std::optional<ipv4_endpoint> parse_internet_peer(std::string_view peer)
{
    const host_port parts = split_host_port(peer, default_sip_port);
    if (const auto address = parse_ipv4(parts.host))
        return ipv4_endpoint{*address, parts.port};
    return std::nullopt;
}

/// Connected to a peer that is an internet address, and otherwise bound to the path.
unique_fd create_ui_socket(const std::optional<ipv4_endpoint>& peer, std::string_view path)
{
    unique_fd fd = open_socket(peer ? AF_INET : AF_UNIX, SOCK_DGRAM);
    if (!fd) {
        log_info("socket create error:%m");
        return {};
    }
    if (peer) {
        if (connect_socket(fd.get(), *peer))
            return fd;
        log_info("connect error:%m");
        return {};
    }

    remove_file(path);
    log_info("create socket %d with %s", fd.get(), path);
    const auto own_address = socket_address::for_path(path);
    if (own_address && bind_socket(fd.get(), *own_address))
        return fd;
    log_info("socket bind error:%m");
    return {};
}

timer_result ui_resume_timer(line& ln)
{
    if (ksock* socket = ksock_find(app_of(ln).sockets, ln.ui_fd))
        socket->send_paused = false;
    return timer_result::done;
}

void ui_trans_send(line& ln, ksock& socket, milliseconds& pause)
{
    const send_buf* message = klist_first(socket.send_queue);
    if (!message)
        return;
    if (send_to(socket.fd, message->data, message->destination) < 0) {
        if (errno == EAGAIN) {
            socket.send_paused = true;
            ktimer_set(timers_of(ln), pause, ui_resume_timer, ln);
            pause = std::min(2 * pause, longest_send_pause);
            return;
        }
        log_info("send error:%m");
    }
    pause = shortest_send_pause;
    klist_pop(socket.send_queue);
}

void ui_trans_recv(line& ln, ksock& socket)
{
    if (const auto datagram = receive_from(socket.fd, command_buffer(ln)))
        line_process_command(ln, as_text(*datagram));
}

/// The error means only that nobody listens, but poll reports it until it has been read.
void ui_trans_error(ksock& socket)
{
    int error = 0;
    socklen_t size = sizeof error;
    getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &size);
}

/// The user interface learns our address from this message.
void greet_ui(const line& ln)
{
    if (ui_speaks(ui_dialect::old_ui))
        return;
    const std::string_view greeting = ui_speaks(ui_dialect::standard)
                                          ? "RSIP"
                                          : "STATE CCP/1.0\nphone-state: START-IN-PROGRESS\n";
    send_to(ln.ui_fd, as_bytes(greeting), ln.ui_destination);
}

void console_send(ksock& output)
{
    if (const auto message = klist_pop(output.send_queue))
        print("\033[1;36m%s\n\033[0m", split_once(as_text(message->data), '\0').before);
}

/// `typed` keeps the beginning of a line from one read to the next.
void console_recv(line& ln, std::string& typed)
{
    const byte_span buffer = command_buffer(ln);
    const ssize_t count = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (count <= 0) {
        ksock_unregister(app_of(ln).sockets, STDIN_FILENO);
        return line_process_command(ln, typed);
    }
    for (const char c : std::string(as_text(buffer.first(count)))) {
        typed += c;
        if (c == '\n' || typed.size() == max_command)
            line_process_command(ln, std::exchange(typed, {}));
    }
}

/// Input and output are registered apart, so that either can end without the other.
void connect_console(line& ln, ksock_list& sockets)
{
    ln.ui_fd = STDOUT_FILENO;
    const auto give_up = [&sockets](ksock& output) { ksock_unregister(sockets, output.fd); };
    ksock_register(sockets, STDOUT_FILENO, {.send = console_send, .error = give_up});

    // A pipe's end is reported as a hang-up, possibly with commands still to be read.
    const auto read_on = [&ln, typed = std::make_shared<std::string>()](ksock&) {
        console_recv(ln, *typed);
    };
    ksock_register(sockets, STDIN_FILENO, {.receive = read_on, .error = read_on});
}

} // namespace

bool line_connect_ui(line& ln, ksock_list& sockets)
{
    if (!ln.ui_addr) {
        connect_console(ln, sockets);
        return true;
    }

    const auto internet_peer = parse_internet_peer(*ln.ui_addr);
    ln.ui_socket = create_ui_socket(internet_peer, ln.ui_cli_addr);
    if (!ln.ui_socket) {
        log_info("socket create error!");
        return false;
    }
    ln.ui_fd = ln.ui_socket.get();
    if (!internet_peer)
        ln.ui_destination = socket_address::for_path(*ln.ui_addr).value_or(socket_address{});

    greet_ui(ln);
    const auto send = [&ln, pause = shortest_send_pause](ksock& socket) mutable {
        ui_trans_send(ln, socket, pause);
    };
    const auto receive = [&ln](ksock& socket) { ui_trans_recv(ln, socket); };
    ksock_register(sockets, ln.ui_fd, {send, receive, ui_trans_error}, send_mode::at_once);
    return true;
}

void group_connect_ui(group& grp, ksock_list& sockets)
{
    log_checkpoint();
    for (line& ln : grp.line_list)
        line_connect_ui(ln, sockets);
}

} // namespace pvx::dolcan
