// pvxui: the display, keys and sound of the telephone.

#include "phone/settings.h"
#include "phone/startup.h"
#include "runtime/app.h"
#include "runtime/signals.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    using namespace pvx::ui;

    std::signal(SIGCHLD, SIG_IGN); // the programs that we start leave no zombies
    app_init("pvxui");

    pvxui phone;
    const signal_watch reread_title(SIGHUP, [&phone] { set_title(phone); });
    if (!pvxui_init(phone))
        return EXIT_FAILURE;

    const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
    read_command_line(phone, arguments);
    return app_run();
}
