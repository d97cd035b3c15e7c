// Deferred tasks: work that runs from the event loop instead of inside the code that asks for it,
// one task for each turn. Lower priority numbers go first, equal ones in the order of asking.
#pragma once

#include "runtime/timer.h"

#include <vector>

namespace pvx::ui {

struct scheduler;

/// A piece of work, kept by its owner. It leaves its queue when it runs or dies.
struct scheduler_task {
    explicit scheduler_task(std::function<void()> work) : callback(std::move(work)) {}
    scheduler_task(const scheduler_task&) = delete;
    ~scheduler_task();

    std::function<void()> callback;
    int priority = 0;
    scheduler* queued_on = nullptr;
};

struct scheduler {
    scheduler();
    ~scheduler();

    std::vector<scheduler_task*> queue; // not owned
    timer tick;
};

/// A task that is queued already moves to its new place.
void scheduler_add_task(scheduler& tasks, scheduler_task& task, int priority);

/// Disabling keeps the queue waiting until it is enabled again, or a task is added.
void scheduler_enable(scheduler& tasks);
void scheduler_disable(scheduler& tasks);

/// Drops every queued task.
void scheduler_release(scheduler& tasks);

/// Queues the task on the program's own scheduler.
void schedule_task(scheduler_task& task, int priority);

/// False when the task was not queued.
bool cancel_task(scheduler_task& task);

} // namespace pvx::ui
