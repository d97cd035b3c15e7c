// Every screen is a state: a name, a table from event names to handlers, and perhaps a time-out.
//
//     constexpr ui_state_event<phone> idle_rows[] = {
//         {"OnKeyPress", on_idle_key},      // int (phone&, string_view event, string_view data)
//         {"OnTimedOut", draw_idle_screen}, // int (phone&) or void (phone&)
//     };
//     ui_client_load_state(ui, "IDLE", idle_rows, 0s);
//
// A handler may load another state or close the client.
#pragma once

#include "browser/display/ui_client.h"

#include <concepts>
#include <variant>

namespace pvx::ui {

/// The result of an event for which there is no state or no row.
constexpr int event_not_handled = -1;

/// A negative time is no time-out either.
using ui_timeout = std::optional<milliseconds>;
constexpr std::nullopt_t no_timeout = std::nullopt;

/// A handler takes the event's name and data only if it needs them.
template <class Owner>
using ui_event_handler = std::variant<int (*)(Owner&, std::string_view, std::string_view),
                                      int (*)(Owner&), void (*)(Owner&)>;

template <class Owner>
struct ui_state_event {
    std::string_view name;
    ui_event_handler<Owner> handler;
};

/// The rows must outlive the state.
template <class Owner>
using ui_state_table = std::span<const ui_state_event<std::type_identity_t<Owner>>>;

/// Calls the handler of the first row with exactly this name.
template <class Owner>
int ui_state_dispatch(Owner& owner, ui_state_table<Owner> table, std::string_view event,
                      std::string_view data)
{
    for (const auto& row : table) {
        if (row.name != event)
            continue;
        if (const auto* handler = std::get_if<0>(&row.handler))
            return (*handler)(owner, row.name, data);
        if (const auto* handler = std::get_if<1>(&row.handler))
            return (*handler)(owner);
        std::get<2>(row.handler)(owner);
        return 0;
    }
    return event_not_handled;
}

/// Starts the current state's time-out anew.
void ui_client_set_timeout(ui_client& client, ui_timeout timeout);

/// Changes name, table and time-out, and leaves the time-out's event and the input buffer alone.
template <std::derived_from<ui_client> Owner>
void ui_client_Loadstate(Owner& owner, std::string_view name, ui_state_table<Owner> table,
                         ui_timeout timeout)
{
    ui_client& client = owner;
    client.state_name = std::string(name);
    client.state_table = [table](ui_client& self, std::string_view event, std::string_view data) {
        return ui_state_dispatch(static_cast<Owner&>(self), table, event, data);
    };
    ui_client_set_timeout(client, timeout);
}

/// Makes the table current. Loading the current state again restarts its time-out, and a time-out
/// of 0 comes at the loop's next pass.
template <std::derived_from<ui_client> Owner>
void ui_client_load_state(Owner& owner, std::string_view name, ui_state_table<Owner> table,
                          ui_timeout timeout, std::string_view timeout_event = "OnTimedOut")
{
    ui_client_Loadstate(owner, name, table, timeout);
    ui_client& client = owner;
    client.timeout_event = timeout_event;
    client.input_buffer.clear();
}

/// The handler's result, or event_not_handled.
int ui_client_emit_event(ui_client& client, std::string_view event, std::string_view data = {});

} // namespace pvx::ui
