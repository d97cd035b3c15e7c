// pvxsim: everything of the board that is not dolcan or pvxui, for a workstation.
#include "common/console.h"
#include "sim/board/board.h"
#include "sim/desk/desk.h"
#include "sim/desk/exchange.h"
#include "sim/display/display.h"
#include "sim/gateway/gateway.h"
#include "sim/web/web.h"

#include <algorithm>
#include <filesystem>

namespace pvx::sim {
namespace {

using arguments = std::vector<std::string>;

// Gives 2, which sets a wrong command line apart from a request that fails with EXIT_FAILURE.
int usage()
{
    print_error(R"(Usage:
  pvxsim desk [--server HOST[:PORT] --user NUMBER] [--port FIRST] [--home FOLDER]
  pvxsim exchange PORT
With PVX_ROOT=FOLDER, and PVX_HTTP_PORT=PORT for the web server:
  pvxsim phone [--codec] [--dolcan COMMAND] [--pvxui COMMAND] [-- OPTIONS OF DOLCAN]
  pvxsim gateway [PATH...] | display | web
  pvxsim ask board|display|gateway [COMMAND]
)");
    return 2;
}

/// A port that leaves room for the phones' ports above it; 0 for any other text.
std::uint16_t first_port(std::string_view text)
{
    const int port = to_int(text);
    return static_cast<std::uint16_t>(port > 0 && port < 65530 ? port : 0);
}

int desk(const arguments& given)
{
    desk_options options;
    // Options come in pairs. With an odd count the last word is not looked at here and is refused
    // below: "--server HOST --user" handles one pair and leaves "--user" over.
    for (std::size_t at = 0; at + 1 < given.size(); at += 2) {
        if (given[at] == "--server")
            options.server = given[at + 1];
        else if (given[at] == "--user")
            options.user = given[at + 1];
        else if (given[at] == "--home")
            options.home = given[at + 1];
        else if (given[at] == "--port")
            options.port = first_port(given[at + 1]);
        else
            return usage();
    }
    if (given.size() % 2 || options.port == 0 || options.server.empty() != options.user.empty())
        return usage();
    return run_desk(options);
}

int phone(const arguments& given)
{
    board_options options;
    // What follows "--" belongs to dolcan, so the loop stops there even if a later word looks like
    // an option of this program.
    const auto own_end = std::ranges::find(given, "--");
    for (auto at = given.begin(); at != own_end; ++at) {
        if (*at == "--codec") {
            options.chip = audio_chip::codec;
            continue;
        }
        command_line* command = *at == "--dolcan"  ? &options.dolcan
                                : *at == "--pvxui" ? &options.pvxui
                                                   : nullptr;
        // The order matters: "at" moves on to the value only after a known option, and the value
        // is read only if there is one. A blank command is refused, since it names no program.
        if (!command || ++at == own_end || trim(*at).empty())
            return usage();
        const auto pieces = words(*at);
        *command = {pieces.begin(), pieces.end()};
    }
    if (own_end != given.end())
        options.dolcan_options.insert(options.dolcan_options.end(), own_end + 1, given.end());
    return run_board(options);
}

int ask_part(const arguments& given)
{
    // run() has made sure of the first word, the part's name; the rest are joined with spaces into
    // one command.
    std::string command;
    for (const std::string& word : std::span(given).subspan(1))
        command += word + " ";
    const auto answer = ask(given.front(), command);
    if (!answer) {
        print_error("No %s answers in %s.\n", given.front(), platform_root());
        return EXIT_FAILURE;
    }
    print("%s", answer->text());
    // An answer that holds an error is printed as well, but the exit status then tells of failure.
    return answer->all("error").empty() ? 0 : EXIT_FAILURE;
}

int run(std::string_view role, const arguments& given)
{
    // This role and the exchange are chosen before the check of PVX_ROOT, so they run without it.
    if (role == "desk")
        return desk(given);
    if (role == "exchange" && given.size() == 1 && first_port(given.front()) != 0)
        return run_exchange(first_port(given.front()));

    // The others would lay out and replace this machine's own files.
    std::error_code ignored;
    // equivalent() compares the folders themselves, so "/." or a link to "/" is refused too. For a
    // folder that does not exist it reports an error and gives false, and the role goes ahead.
    if (platform_root().empty() || std::filesystem::equivalent(platform_root(), "/", ignored))
        return usage();
    if (role == "phone")
        return phone(given);
    if (role == "gateway")
        return run_gateway(given);
    if (role == "display" && given.empty())
        return run_display();
    if (role == "web" && given.empty())
        return run_web();
    if (role == "ask" && !given.empty())
        return ask_part(given);
    return usage();
}

} // namespace
} // namespace pvx::sim

int main(int argc, char** argv)
{
    // A write to a pipe or socket whose reader has gone then fails with EPIPE instead of ending
    // the process; sound_file::write() relies on it.
    std::signal(SIGPIPE, SIG_IGN);
    return argc < 2 ? pvx::sim::usage() : pvx::sim::run(argv[1], {argv + 2, argv + argc});
}
