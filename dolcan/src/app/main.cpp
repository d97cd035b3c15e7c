// dolcan, the call-control program: it speaks SIP and runs the lines.
#include "app/app.h"
#include "app/timer_settings.h"
#include "common/console.h"
#include "kernel/log.h"

#include <csignal>

namespace pvx::dolcan {
namespace {

constexpr int fatal_status = -1;

[[noreturn]] void loop()
{
    for (;;)
        wait_for({}, std::nullopt);
}

int run(std::span<char*> arguments)
{
    std::signal(SIGPIPE, SIG_IGN); // whoever reads the log may go away
    gather_standard_error();       // a call logs dozens of lines; one write a turn does for them
    set_osip_default_value();
    const app_config config = parse_cmd(arguments);

    app ast_app;
    const start_result result = app_init(ast_app, config);
    if (result == start_result::fatal)
        return fatal_status;
    if (result == start_result::failed) {
        log_info("App init error!");
        loop();
    }
    app_run(ast_app);
}

} // namespace
} // namespace pvx::dolcan

int main(int argc, char** argv)
{
    return pvx::dolcan::run({argv, static_cast<std::size_t>(argc)});
}
