#include "kernel/ktimer.h"

namespace pvx::dolcan {
namespace {

// A periodic timer that is this late gives up its rhythm and skips the periods it missed.
constexpr auto rhythm_lost_after = 3s;

auto has_target(const timer_target& target)
{
    return [&target](const ktimer_item& item) { return item.target == target; };
}

void rearm(ktimer& queue, std::unique_ptr<ktimer_item> item, instant now)
{
    if (now - item->expiry >= rhythm_lost_after)
        item->expiry = now;
    item->expiry += item->interval;
    klist_insert(queue.items, std::move(item));
}

} // namespace

timer_owner::~timer_owner()
{
    ktimer* queue = armed_on;
    if (!queue)
        return;
    if (queue->firing && queue->firing->target.owner == this)
        queue->firing->target.owner = nullptr;
    queue->items.items.remove_if([this](const auto& item) { return item->target.owner == this; });
}

ktimer_item::ktimer_item(ktimer& queue, milliseconds period, const timer_target& what)
    : obj_header("ktimer_item", &queue), expiry(monotonic_now() + period), interval(period),
      target(what)
{
    target.owner->armed_on = &queue;
    ++target.owner->armed_count;
}

ktimer_item::~ktimer_item()
{
    if (target.owner && --target.owner->armed_count == 0)
        target.owner->armed_on = nullptr;
}

void ktimer_set(ktimer& queue, milliseconds delay, const timer_target& target)
{
    klist_insert(queue.items, std::make_unique<ktimer_item>(queue, delay, target));
}

void ktimer_reset(ktimer& queue, const timer_target& target)
{
    klist_delete(queue.items, has_target(target));
}

bool ktimer_is_set(const ktimer& queue, const timer_target& target)
{
    return klist_search(queue.items, has_target(target)) != nullptr;
}

void ktimer_run(ktimer& queue)
{
    while (!queue.items.empty()) {
        const instant now = monotonic_now();
        if (now <= klist_first(queue.items)->expiry)
            return;

        auto item = klist_pop(queue.items);
        const timer_target& target = item->target;
        queue.firing = item.get();
        const timer_result result = target.invoke(target.callback, *target.owner);
        queue.firing = nullptr;

        if (result == timer_result::again && target.owner)
            rearm(queue, std::move(item), now);
    }
}

std::optional<duration> ktimer_get_timeout(const ktimer& queue)
{
    const ktimer_item* next = klist_first(queue.items);
    if (!next)
        return std::nullopt;
    return std::max(next->expiry - monotonic_now(), 0us);
}

} // namespace pvx::dolcan
