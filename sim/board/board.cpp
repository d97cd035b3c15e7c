/*
 * Runs one phone until a signal comes. run_board claims the root, lays out its files and builds a
 * board whose devices, reboot pipe and supervised processes share one event loop. A timer drives
 * the supervisor, while control commands go through obey, which answers with the state of the
 * whole phone. The members' order matters: the devices are built before the processes that open
 * them, and are destroyed after them.
 */
#include "sim/board/board.h"

#include "common/console.h"
#include "sim/board/layout.h"
#include "sim/board/supervisor.h"
#include "sim/web/web.h"

namespace pvx::sim {
namespace {

constexpr auto short_patience = 50ms;

bool web_server_listens()
{
    return connect_socket(open_socket(AF_INET, SOCK_STREAM).get(), web_endpoint(), short_patience);
}

// pvxui ends every dolcan that it finds as it starts, and draws only after that.
bool pvxui_has_drawn()
{
    return !ask("display", "", short_patience).value_or(report()).all("line").empty();
}

class board {
public:
    board(event_loop& loop, const board_options& options)
        : devices_(loop, options.chip), service_pipe_(serve_pipe(loop, "/tmp/svcctl",
                                                                 [this](std::string_view request) {
                                                                     if (request == "start reboot")
                                                                         reboot();
                                                                 })),
          parts_(loop)
    {
        const std::string self = program_beside_this("pvxsim");
        // The order of these calls is the order of starting, because the supervisor holds a part
        // back until those added before it are ready or have had their time.
        for (const char* name : {"gateway", "display"})
            parts_.add(name, {self, name},
                       [name] { return ask(name, "", short_patience).has_value(); });
        parts_.add("web", {self, "web"}, web_server_listens);
        parts_.add("pvxui", options.pvxui, pvxui_has_drawn);

        command_line dolcan = options.dolcan;
        dolcan.insert(dolcan.end(), options.dolcan_options.begin(), options.dolcan_options.end());
        // Readiness is asked of earlier parts for the sake of later ones, so the answer of this
        // last part holds nobody back.
        parts_.add("dolcan", dolcan, [] { return true; });
        loop.every(20ms, [this] { parts_.look_after(); });
    }

    report obey(std::string_view verb, std::string_view argument)
    {
        report now;
        if (verb == "hook")
            devices_.set_hook(argument == "lifted");
        else if (verb == "reboot")
            reboot();
        else if ((verb == "stop" || verb == "start") &&
                 !parts_.keep_stopped(argument, verb == "stop"))
            now.add("error", format("no part is called %s", argument));

        devices_.describe(now);
        parts_.describe(now);
        return now.add("boots", boots_);
    }

private:
    void reboot()
    {
        print_error("rebooting\n");
        // The processes go first, because lay_out_root empties /proc and /var/run beneath them.
        // Nothing is started here: the timer's look_after does that, in the usual order.
        parts_.stop_all();
        devices_.reset();
        lay_out_root();
        ++boots_;
    }

    devices devices_;
    unique_fd service_pipe_;
    supervisor parts_;
    int boots_ = 1;
};

} // namespace

int run_board(const board_options& options)
{
    const unique_fd claim = claim_root();
    if (!claim) {
        print_error("A phone is already running in %s.\n", platform_root());
        return EXIT_FAILURE;
    }
    event_loop loop;
    loop.quit_on_signals();
    lay_out_root();
    board phone(loop, options);
    const control_server control(loop, "board", std::bind_front(&board::obey, &phone));
    loop.run();
    return 0;
}

} // namespace pvx::sim
