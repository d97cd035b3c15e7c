#include "browser/display/connection.h"

#include "common/socket.h"
#include "runtime/log.h"

#include <algorithm>

namespace pvx::ui {
namespace {

constexpr std::string_view display_server_path = "/tmp/uisvr.0";
constexpr milliseconds retry_period = 1s;

// A server that falls this far behind counts as gone, and gets a redraw in place of the backlog.
constexpr std::size_t max_unsent = 64 * 1024;

/// The open connections of the process, oldest first.
std::vector<display_connection*> open_connections;

struct drawn_part {
    std::string name;
    std::string frames;
};

} // namespace

/// What there is from open to close.
struct display_connection::session {
    unique_fd socket; // none while the server is away
    sock_registration registration;
    frame_reader reader;
    std::string unsent;
    std::vector<drawn_part> drawn; // oldest first
    timer retry{retry_period, connect_all, "ui_client_reconnect"};
};

display_connection::display_connection(std::function<void(const display_frame&)> on_frame)
    : on_frame_(std::move(on_frame))
{
}

bool display_connection::open()
{
    close();
    session_ = std::make_shared<session>();
    open_connections.push_back(this);
    start_timer(session_->retry, forever);
    return connect_all();
}

void display_connection::close()
{
    session_.reset();
    std::erase(open_connections, this);
}

bool display_connection::send(std::string_view frames)
{
    if (!session_ || !session_->socket)
        return false;
    session_->unsent += frames;
    return flush();
}

void display_connection::remember(std::string_view part, std::string_view frames)
{
    if (!session_)
        return;
    std::erase_if(session_->drawn, [&](const drawn_part& old) { return old.name == part; });
    session_->drawn.push_back({std::string(part), std::string(frames)});
}

bool display_connection::connect_all()
{
    return std::ranges::all_of(open_connections, &display_connection::connect);
}

bool display_connection::connect()
{
    if (session_->socket)
        return true;
    const auto address = socket_address::for_path(display_server_path);
    unique_fd socket = open_socket(AF_UNIX, SOCK_STREAM);
    if (!address || !connect_socket(socket.get(), *address))
        return false;

    stop_timer(session_->retry);
    session_->socket = std::move(socket);
    session_->registration = register_sock(session_->socket.get(), POLLIN,
                                           [this](sock_flags flags) { ui_client_sock_cb(flags); });
    for (const drawn_part& part : session_->drawn)
        session_->unsent += part.frames;
    return flush();
}

void display_connection::lose()
{
    dlog("lost the display server");
    unregister_sock(session_->registration);
    session_->socket.reset();
    session_->reader = {};
    session_->unsent.clear();
    start_timer(session_->retry, forever);
}

bool display_connection::flush()
{
    std::string& unsent = session_->unsent;
    const ssize_t sent = unsent.empty() ? 0 : send_to(session_->socket.get(), as_bytes(unsent));
    if (sent > 0)
        unsent.erase(0, sent);
    if ((sent < 0 && errno != EAGAIN) || unsent.size() > max_unsent) {
        lose();
        return false;
    }
    session_->registration.set_events(unsent.empty() ? POLLIN : POLLIN | POLLOUT);
    return true;
}

void display_connection::ui_client_sock_cb(sock_flags flags)
{
    if (flags.writable && !flush())
        return;
    if (flags.readable || flags.error)
        receive_data(flags.error);
}

void display_connection::receive_data(bool hung_up)
{
    std::array<std::uint8_t, 1024> block;
    const auto received = receive_from(session_->socket.get(), block);
    if (!received && errno == EAGAIN && !hung_up)
        return;
    if (!received)
        logsyserr();
    if (!received || received->empty()) {
        lose();
        return;
    }

    // A handler may end the session, and this object with it; the frames behind die with them.
    session_->reader.feed(as_text(*received));
    const std::weak_ptr<session> alive = session_;
    const auto handler = on_frame_;
    while (!alive.expired()) {
        const auto frame = session_->reader.next();
        if (!frame)
            break;
        handler(*frame);
    }
    if (hung_up && !alive.expired() && session_->socket)
        lose();
}

} // namespace pvx::ui
