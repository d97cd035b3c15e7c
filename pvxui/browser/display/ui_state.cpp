#include "browser/display/ui_state.h"

namespace pvx::ui {

void ui_client_set_timeout(ui_client& client, ui_timeout timeout)
{
    stop_timer(client.state_timer);
    if (timeout && *timeout >= 0ms) {
        client.state_timer.period = *timeout;
        start_timer(client.state_timer);
    }
}

int ui_client_emit_event(ui_client& client, std::string_view event, std::string_view data)
{
    // A copy, since the handler may load another state.
    const auto table = client.state_table;
    return table ? table(client, event, data) : event_not_handled;
}

} // namespace pvx::ui
