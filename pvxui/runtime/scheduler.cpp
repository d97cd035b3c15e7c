#include "runtime/scheduler.h"

#include "runtime/logged_call.h"

#include <algorithm>
#include <utility>

namespace pvx::ui {
namespace {

scheduler app_thread_scheduler;

void scheduler_callback(scheduler& tasks)
{
    scheduler_task& task = *tasks.queue.front();
    cancel_task(task);
    run_logged({}, task.callback);
}

} // namespace

scheduler_task::~scheduler_task()
{
    cancel_task(*this);
}

scheduler::scheduler()
    : tick(
          0ms, [this] { scheduler_callback(*this); }, "scheduler_callback")
{
}

scheduler::~scheduler()
{
    scheduler_release(*this);
}

void scheduler_add_task(scheduler& tasks, scheduler_task& task, int priority)
{
    cancel_task(task);
    task.priority = priority;
    task.queued_on = &tasks;
    tasks.queue.insert(
        std::ranges::upper_bound(tasks.queue, priority, {}, &scheduler_task::priority), &task);
    scheduler_enable(tasks);
}

void scheduler_enable(scheduler& tasks)
{
    if (!tasks.queue.empty() && !timer_is_armed(tasks.tick))
        start_timer(tasks.tick, forever);
}

void scheduler_disable(scheduler& tasks)
{
    stop_timer(tasks.tick);
}

void scheduler_release(scheduler& tasks)
{
    while (!tasks.queue.empty())
        cancel_task(*tasks.queue.back());
}

void schedule_task(scheduler_task& task, int priority)
{
    scheduler_add_task(app_thread_scheduler, task, priority);
}

bool cancel_task(scheduler_task& task)
{
    scheduler* tasks = std::exchange(task.queued_on, nullptr);
    if (!tasks)
        return false;
    std::erase(tasks->queue, &task);
    if (tasks->queue.empty())
        scheduler_disable(*tasks);
    return true;
}

} // namespace pvx::ui
