// The client's channels, and the way of its events to the state. ui_draw.cpp has what it sends.
#include "browser/display/ui_client.h"

#include "browser/display/ui_events.h"
#include "browser/display/ui_state.h"
#include "common/files.h"
#include "runtime/log.h"

namespace pvx::ui {
namespace {

constexpr milliseconds speaker_key_filter = 250ms;
constexpr std::string_view phone_pipe_path = "/etc/ipin";

ui_client* speaker_key_owner = nullptr;

void skfilter_timeout(ui_client& client)
{
    dlog("skfilter timeout!!!!");
    ui_client_emit_event(client, speaker_key_event, "R");
}

void ui_client_timeout_cb(ui_client& client)
{
    ui_client_emit_event(client, std::string(client.timeout_event));
}

void receive_frame(ui_client& client, const display_frame& frame)
{
    const auto event = ui_client_decode_event(frame);
    if (!event)
        return;
    if (event->name == speaker_key_event && speaker_key_owner)
        start_timer(speaker_key_owner->skfilter_timer);
    else
        ui_client_emit_event(client, event->name, event->data);
}

auto frame_handler(ui_client& client)
{
    return [&client](const display_frame& frame) { receive_frame(client, frame); };
}

bool open_channel(display_connection& connection)
{
    if (connection.is_open())
        return false;
    if (!connection.open())
        logfail();
    return true;
}

bool ui_client_open2(ui_client& client)
{
    return open_channel(client.call_connection);
}

bool ui_client_open3(ui_client& client)
{
    return open_channel(client.overlay_connection);
}

void ui_client_close2(ui_client& client)
{
    client.call_connection.close();
}

void ui_client_close3(ui_client& client)
{
    client.overlay_connection.close();
}

} // namespace

ui_client::ui_client()
    : main_connection(frame_handler(*this)), call_connection(frame_handler(*this)),
      overlay_connection(frame_handler(*this)), state_timer{0ms,
                                                            [this] { ui_client_timeout_cb(*this); },
                                                            "ui_client_timeout"},
      timeout_event("OnTimedOut"), skfilter_timer{speaker_key_filter,
                                                  [this] { skfilter_timeout(*this); },
                                                  "skfilter_timeout"}
{
}

ui_client::~ui_client()
{
    if (speaker_key_owner == this)
        speaker_key_owner = nullptr;
}

bool ui_client_open(ui_client& client)
{
    if (!speaker_key_owner)
        speaker_key_owner = &client;
    if (client.main_connection.open())
        return true;
    logfail();
    client.main_connection.close();
    return false;
}

void ui_client_close(ui_client& client)
{
    stop_timer(client.state_timer);
    client.state_name.clear();
    client.state_table = nullptr;
    ui_client_close3(client);
    ui_client_close2(client);
    client.main_connection.close();
}

void ui_client_close_show_mainmenu(ui_client& client)
{
    ui_client_close(client);
    const unique_fd pipe = open_file(phone_pipe_path, O_WRONLY | O_NONBLOCK);
    if (!pipe || !write_all(pipe.get(), as_bytes("SHOW_MAINMENU")))
        logsyserr();
}

display_channel current_channel(const ui_client& client)
{
    if (client.overlay_connection.is_open())
        return display_channel::overlay;
    return client.call_connection.is_open() ? display_channel::call : display_channel::main;
}

bool change_channel(ui_client& client, display_channel channel)
{
    if (channel == display_channel::overlay)
        return ui_client_open3(client);

    const bool wants_call = channel == display_channel::call;
    if (wants_call == client.call_connection.is_open())
        return false;
    if (wants_call) {
        ui_client_close3(client);
        return ui_client_open2(client);
    }
    ui_client_close2(client);
    return true;
}

void close_channel(ui_client& client, display_channel channel)
{
    if (channel == display_channel::overlay)
        ui_client_close3(client);
    else if (channel == display_channel::call)
        ui_client_close2(client);
}

} // namespace pvx::ui
