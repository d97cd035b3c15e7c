// pvxsim: everything of the board that is not dolcan or pvxui, for a workstation.
#include "common/console.h"
#include "common/paths.h"
#include "sim/gateway/gateway.h"

#include <csignal>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    if (argc < 2 || std::string_view(argv[1]) != "gateway" || pvx::platform_root().empty()) {
        pvx::print_error("Usage: PVX_ROOT=FOLDER pvxsim gateway [PATH...]\n");
        return 2;
    }
    return pvx::sim::run_gateway({argv + 2, argv + argc});
}
