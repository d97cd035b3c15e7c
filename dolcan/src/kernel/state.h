// The engine of the table-driven state machines. The machine's object has a member `state` and
// names its two enumerations `state_type` and `event_type`; the tables are constant data.
#pragma once

#include <span>

namespace pvx::dolcan {

template <class T>
struct state_op {
    typename T::event_type event;
    int (*handler)(T&); // 0 accepts the transition, anything else refuses it
    typename T::state_type next;
};

template <class T>
struct state_entry {
    typename T::state_type state;
    std::span<const state_op<T>> ops;
};

template <class T>
struct state_handle {
    std::span<const state_entry<T>> table;
    void (*send_state)(T&) = nullptr;   // runs after every accepted transition
    const state_handle* base = nullptr; // supplies the states that the table does not list
};

/// The first row for this state and event, or null.
template <class T>
constexpr const state_op<T>* state_find_op(const state_handle<T>& handle,
                                           typename T::state_type state,
                                           typename T::event_type event)
{
    bool listed = false;
    for (const state_entry<T>& entry : handle.table) {
        if (entry.state != state)
            continue;
        for (const state_op<T>& op : entry.ops) {
            if (op.event == event)
                return &op;
        }
        listed = true;
    }
    return handle.base && !listed ? state_find_op(*handle.base, state, event) : nullptr;
}

/// Runs one event; false when it has no row or its handler refused it. A handler may raise further
/// events, but the row's next state replaces whatever they led to unless the handler refuses.
template <class T>
bool state_proc_event(const state_handle<T>& handle, typename T::event_type event, T& object)
{
    const state_op<T>* op = state_find_op(handle, object.state, event);
    if (!op || op->handler(object) != 0)
        return false;
    object.state = op->next;
    if (handle.send_state)
        handle.send_state(object);
    return true;
}

} // namespace pvx::dolcan
