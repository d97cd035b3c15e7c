// One connection to the display server, which outlasts the server. When that goes away, the
// connection is tried again each second and then shows again what it showed. The server stacks
// screens in the order of their connections, so all of the process's return in their old order.
#pragma once

#include "browser/display/frame.h"
#include "runtime/socket_registry.h"
#include "runtime/timer.h"

#include <memory>

namespace pvx::ui {

class display_connection {
public:
    /// The handler may close or destroy the connection.
    explicit display_connection(std::function<void(const display_frame&)> on_frame);
    display_connection(const display_connection&) = delete;
    ~display_connection() { close(); }

    /// False when the server cannot be reached just now; the connection is open all the same.
    bool open();
    void close();
    bool is_open() const { return session_ != nullptr; }

    /// False when the server is away.
    bool send(std::string_view frames);

    /// Keeps frames for a redraw, in place of the last ones that drew the same part of the display.
    void remember(std::string_view part, std::string_view frames);

private:
    struct session;

    static bool connect_all();
    bool connect();
    void lose();
    bool flush();
    void ui_client_sock_cb(sock_flags flags);
    void receive_data(bool hung_up);

    std::function<void(const display_frame&)> on_frame_;
    std::shared_ptr<session> session_;
};

} // namespace pvx::ui
