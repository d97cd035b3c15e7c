/*
 * Starts the phone's processes one after another and restarts those that end. Nothing happens by
 * itself: look_after must be called regularly, and it first clears away ended processes, then
 * starts what is due. Stopping a part or all of them just ends processes; the next calls bring
 * back those that are not kept stopped.
 */
#include "sim/board/supervisor.h"

#include "common/console.h"
#include "common/paths.h"
#include "sim/base/root.h"

#include <algorithm>

namespace pvx::sim {
namespace {

constexpr auto time_between_starts = 1s;
constexpr auto time_to_get_ready = 10s;

} // namespace

void supervisor::add(std::string name, command_line command, std::function<bool()> is_ready)
{
    part& added = parts_.emplace_back();
    added.name = std::move(name);
    added.command = std::move(command);
    added.is_ready = std::move(is_ready);
    remove_file(format("/var/log/%s.log", added.name));
}

void supervisor::start(part& which)
{
    const pid_t pid =
        which.process.emplace(loop_, which.command, format("/var/log/%s.log", which.name)).pid();
    which.started = monotonic_now();
    ++which.starts;

    // Under its name on the board, also when an emulator runs it.
    put_file(format("/proc/%d/cmdline", pid), "/usr/bin/" + which.name + '\0');
}

void supervisor::stop(part& which)
{
    if (!which.process)
        return;
    const std::string entry = format("/proc/%d", which.process->pid());
    // The entry goes before the process does, since pvxui signals the processes that it finds in
    // /proc.
    remove_file(entry + "/cmdline");
    ::rmdir(platform_path(entry).c_str());

    which.process->stop();
    which.last_outcome = which.process->outcome().value_or("");
    which.process.reset();
    print_error("%s ended: %s\n", which.name, which.last_outcome);
}

void supervisor::look_after()
{
    for (part& each : parts_)
        if (each.process && each.process->outcome())
            stop(each);

    const instant now = monotonic_now();
    // A part lets later ones pass when it is kept stopped, when it runs and is ready, or when it
    // has run for more than time_to_get_ready. One that has ended holds them back until it runs
    // again.
    const auto out_of_the_way = [now](const part& earlier) {
        return earlier.kept_stopped ||
               (earlier.process &&
                (now > earlier.started + time_to_get_ready || earlier.is_ready()));
    };
    // A part started at 5.0 s that ends at 5.2 s is started again from 6.0 s on, which keeps a
    // failing program from being restarted at every look.
    for (auto each = parts_.begin(); each != parts_.end(); ++each)
        if (!each->process && !each->kept_stopped && now >= each->started + time_between_starts &&
            std::all_of(parts_.begin(), each, out_of_the_way))
            start(*each);
}

bool supervisor::keep_stopped(std::string_view name, bool stopped)
{
    const auto found = std::ranges::find(parts_, name, &part::name);
    if (found == parts_.end())
        return false;
    found->kept_stopped = stopped;
    if (stopped)
        stop(*found);
    return true;
}

void supervisor::stop_all()
{
    // In reverse, so that the later parts end before those they waited for.
    std::for_each(parts_.rbegin(), parts_.rend(), stop);
}

void supervisor::describe(report& out) const
{
    for (const part& each : parts_) {
        out.add("pid." + each.name, each.process ? each.process->pid() : 0);
        out.add("starts." + each.name, each.starts).add("ended." + each.name, each.last_outcome);
        if (!each.process)
            out.add("stopped", each.name);
    }
}

} // namespace pvx::sim
