#include "runtime/app.h"

#include "common/socket.h"
#include "runtime/crash.h"
#include "runtime/log.h"
#include "runtime/signals.h"
#include "runtime/sockaddr.h"
#include "runtime/timer.h"

#include <cstdlib>
#include <unistd.h>

namespace pvx::ui {
namespace {

constexpr int timer_passes_at_exit = 1000;
constexpr int descriptors_synced_at_exit = 256;

struct debug_link {
    std::string_view program_name;
    unique_fd socket;
    ipv4_endpoint server;
};

debug_link debug;
std::optional<int> quit_code;

void open_debug_link(std::string_view program_name)
{
    const auto server = sock_aton(text_of(std::getenv("DEBUG_SERVER")));
    if (!server)
        return;
    debug = {program_name, open_socket(AF_INET, SOCK_DGRAM), *server};
    if (!set_socket_option(debug.socket.get(), SOL_SOCKET, SO_BROADCAST, 1))
        logsyserr();
}

void setup_sighandler()
{
    signal_handler_init();
    static const signal_watch quit(SIGQUIT, [] { app_quit(0); });

    // A write to a pipe without a reader then fails with EPIPE. Unlike SIG_IGN, a handler is not
    // passed on to the programs that we start.
    std::signal(SIGPIPE, [](int) {});
}

void app_atexit()
{
    dlog("exiting ...");
    flush_log_msg();
    for (int fd = 0; fd < descriptors_synced_at_exit; ++fd)
        ::fsync(fd);
}

/// False when a signal cut the wait short.
bool poll_once(std::optional<duration> timeout)
{
    if (poll_registered_socks(timeout))
        return true;
    if (errno == EINTR || errno == EAGAIN)
        return false;
    logsyserr();
    return true;
}

} // namespace

void app_init(std::string_view program_name)
{
    open_debug_link(program_name);
    setup_sighandler();
    std::atexit(app_atexit);
}

void app_turn()
{
    if (!poll_once(0s))
        return;
    const auto timeout = timer_check_timeout();
    if (!quit_code)
        poll_once(timeout);
}

int app_run()
{
    while (!quit_code)
        app_turn();
    const int code = *quit_code;

    // Deferred tasks run one to a pass, and those still queued get their turn.
    for (int pass = 0; pass < timer_passes_at_exit; ++pass)
        timer_check_timeout();
    quit_code.reset();
    return code;
}

void app_quit(int code)
{
    quit_code = code & 0xFF;
}

std::optional<duration> _app_schedule()
{
    poll_once(0s);
    return timer_check_timeout();
}

void send_debug_message(byte_view data)
{
    if (!debug.socket)
        return;
    dlog("%s: sending info to debug server...", debug.program_name);
    send_to(debug.socket.get(), data, debug.server);
}

} // namespace pvx::ui
