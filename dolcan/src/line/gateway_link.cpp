// Beside its client, a line keeps one more connection to the gateway, whose only job is to end when
// the gateway does.
#include "common/files.h"
#include "gateway/connection.h"
#include "kernel/log.h"
#include "line/links.h"
#include "model/app.h"
#include "sip/line_sdp.h"

namespace pvx::dolcan {
namespace {

constexpr milliseconds reconnect_interval = 1s;
constexpr std::string_view watch_path = "/tmp/.mg_cli0"; // every line takes it over in turn

timer_result line_connect_mg_timer(line& ln);

unique_fd create_mg_socket(std::string_view mg_addr)
{
    const auto address = mgcli_parse_address(mg_addr);
    unique_fd fd = address ? open_socket(address->family(), SOCK_STREAM) : unique_fd();
    if (!fd) {
        log_info("socket create error:%m");
        return {};
    }
    if (address->family() == AF_UNIX) {
        remove_file(watch_path);
        const auto own_address = socket_address::for_path(watch_path);
        if (!own_address || !bind_socket(fd.get(), *own_address)) {
            log_info("socket bind error:%m");
            return {};
        }
    }
    if (!connect_socket(fd.get(), *address, mg_reply_timeout)) {
        log_info("connect error:%m");
        return {};
    }
    return fd;
}

void mg_trans_error(line& ln)
{
    log_alert("restart mg....");
    ksock_unregister(app_of(ln).sockets, ln.mg_fd.get());
    ln.mg_fd.reset();
    ktimer_set(timers_of(ln), reconnect_interval, line_connect_mg_timer, ln);
}

void mg_trans_recv(line& ln)
{
    log_info("CHECKPOINT");
    const auto data = receive_from(ln.mg_fd.get(), app_of(ln).gs_buffer);
    if (data ? data->empty() : errno != EAGAIN)
        mg_trans_error(ln);
}

bool connect_gateway(line& ln)
{
    unique_fd watch = create_mg_socket(ln.mg_addr);
    if (!watch) {
        log_info("mg connect error!");
        return false;
    }

    ln.mgcli.reset(); // the gateway should not see two clients of one line
    ln.mgcli = create_mgcli(ln.mg_addr);
    if (!ln.mgcli) {
        log_info("mg client create error!");
        return false;
    }
    line_media_init(ln);

    ln.mg_fd = std::move(watch);
    ksock_register(app_of(ln).sockets, ln.mg_fd.get(),
                   {.receive = [&ln](ksock&) { mg_trans_recv(ln); },
                    .error = [&ln](ksock&) { mg_trans_error(ln); }});
    return true;
}

timer_result line_connect_mg_timer(line& ln)
{
    const instant begun = monotonic_now();
    if (connect_gateway(ln))
        return timer_result::done;

    // A gateway that accepts and never answers blocks the loop for a whole time-out. The pause
    // leaves the SIP side most of the time, even when this happens on every line.
    const auto blocked = duration_cast<milliseconds>(monotonic_now() - begun);
    const auto lines = std::ssize(phone_lines(phone_of(ln)));
    ktimer_set(timers_of(ln), reconnect_interval + 2 * lines * blocked, line_connect_mg_timer, ln);
    return timer_result::done;
}

} // namespace

void line_connect_mg(line& ln, ktimer& timers)
{
    ktimer_set(timers, reconnect_interval, line_connect_mg_timer, ln);
}

void group_connect_mg(group& grp, ktimer& timers)
{
    log_checkpoint();
    for (line& ln : grp.line_list)
        line_connect_mg(ln, timers);
}

} // namespace pvx::dolcan
