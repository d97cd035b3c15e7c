/*
 * Puts one or two phones on the terminal, each with a root folder and a board process of its own.
 * Checks come first, while a plain message can still be printed: the terminal, the home folder,
 * the locks and the ports. Then the roots are prepared, the boards started and their faces shown
 * until the display returns. Without a server, two phones are joined by a local exchange; with
 * one, a single phone uses the given account, whose password leaves the store at the end.
 */
#include "sim/desk/desk.h"

#include "common/console.h"
#include "sim/base/child.h"
#include "sim/base/root.h"
#include "sim/board/layout.h"
#include "sim/desk/face.h"
#include "sim/web/records.h"

#include <algorithm>
#include <filesystem>
#include <list>
#include <netdb.h>

namespace pvx::sim {
namespace {

namespace fs = std::filesystem;

struct desk_phone {
    account user;
    std::string root;
};

// _Exit ends the process at once, without running destructors or exit handlers.
[[noreturn]] void give_up(std::string_view sentence)
{
    print_error("%s\n", sentence);
    std::_Exit(EXIT_FAILURE);
}

std::string home_folder(const desk_options& options)
{
    const std::string_view state = text_of(std::getenv("XDG_STATE_HOME"));
    const fs::path usual =
        state.empty() ? fs::path(text_of(std::getenv("HOME"))) / ".local/state" : fs::path(state);
    std::error_code error;
    const fs::path home =
        fs::absolute(options.home.empty() ? usual / "deskphone" : fs::path(options.home), error);
    // Access is narrowed just when the folder is newly made; one that exists keeps its
    // permissions. An error from any step so far ends up in the same message below.
    if (fs::create_directories(home, error))
        fs::permissions(home, fs::perms::owner_all, error);
    if (error)
        give_up(format("Cannot make the folder %s: %s.", home.string(), error.message()));
    return home;
}

std::vector<desk_phone> plan_phones(const desk_options& options, const std::string& home)
{
    // The base port itself is the exchange's, and phone n gets base + 2n: with 5060 the phones use
    // 5062 and 5064.
    const auto port = [&](int index) {
        return static_cast<std::uint16_t>(options.port + 2 * index);
    };
    if (!options.server.empty()) {
        std::string folder = options.user + "@" + options.server;
        // A slash would otherwise add a folder level: "a/b@host" becomes "a_b@host".
        std::ranges::replace(folder, '/', '_');
        return {{{options.user, "", options.server, "", port(1)}, home + "/" + folder}};
    }
    const std::string exchange = to_string(ipv4_endpoint{ipv4_loopback, options.port});
    return {{{"101", "Alice", exchange, "", port(1)}, home + "/101"},
            {{"102", "Bob", exchange, "", port(2)}, home + "/102"}};
}

void require_free_port(int type, ipv4_endpoint where)
{
    const unique_fd probe = open_socket(AF_INET, type);
    // Without this, connections of an earlier run that are still in TIME_WAIT would make the port
    // look taken. The probe closes on return, which leaves the port to the program that needs it.
    if (type == SOCK_STREAM)
        set_socket_option(probe.get(), SOL_SOCKET, SO_REUSEADDR, 1);
    if (!bind_socket(probe.get(), where))
        give_up(format("%s port %d cannot be used (%m); choose other ports with --port.",
                       type == SOCK_STREAM ? "TCP" : "UDP", where.port));
}

void require_room_for(const desk_phone& phone)
{
    const scoped_root scope(phone.root);
    if (!socket_address::for_path("/run/sim/gateway"))
        give_up(format("The path %s is too long for sockets; choose a shorter one with --home.",
                       phone.root));
    // The claim is a temporary and is dropped at once, so that the board started later can take
    // it.
    if (!claim_root())
        give_up(format("Phone %s is already running in %s.", phone.user.number, phone.root));
    require_free_port(SOCK_DGRAM, {ipv4_any, phone.user.port});
    require_free_port(SOCK_STREAM, {ipv4_loopback, phone.user.port});
}

/// The workstation's time zone, as far as the phone knows zones.
std::string time_zone()
{
    const std::time_t now = time_of_day();
    std::tm local{};
    ::localtime_r(&now, &local);
    // Whole hours, cut towards zero: an offset of 19800 seconds gives GMT+5, and -12600 gives
    // GMT-3.
    const long hours = local.tm_gmtoff / 3600;
    return format("GMT%c%d", hours < 0 ? '-' : '+', std::abs(hours));
}

void prepare_root(const desk_phone& phone, const std::vector<desk_phone>& all)
{
    const scoped_root scope(phone.root);
    provision(phone.user, {{"LCD", "1"}, {"MODEL", "6307"}, {"SPK_LED", "1"}, {"TZ", time_zone()}});
    // The plain ::open reads the workstation's file, while put_file writes beneath the phone's
    // root. This happens at every start, so the phone follows changes of the workstation's name
    // servers.
    for (const char* file : {"/etc/hosts", "/etc/resolv.conf"})
        put_file(file, read_all(unique_fd(::open(file, O_RDONLY | O_CLOEXEC)).get()).value_or(""));
    remove_file("/var/log/board.log");

    // An existing phone book is left as it is, so entries changed by the user last.
    if (file_status("/var/lib/pvx/phonebook.db"))
        return;
    std::vector<book_entry> others;
    for (const desk_phone& other : all)
        if (&other != &phone)
            others.push_back({other.user.name, other.user.number});
    write_phone_book(others);
}

void run_phones(const std::vector<desk_phone>& phones, std::string_view hint, event_loop& loop)
{
    std::list<child> boards;
    std::vector<shown_phone> shown;
    for (const desk_phone& phone : phones) {
        prepare_root(phone, phones);
        const scoped_root scope(phone.root);
        ::setenv("PVX_HTTP_PORT", std::to_string(phone.user.port).c_str(), 1);
        boards.emplace_back(loop, command_line{program_beside_this("pvxsim"), "phone"},
                            "/var/log/board.log", SIGTERM);
        shown.push_back({std::string(trim(phone.user.number + " " + phone.user.name)), phone.root});
    }
    show_phones(loop, shown, hint);
}

void run_with_exchange(const std::vector<desk_phone>& phones, std::uint16_t port, event_loop& loop)
{
    require_free_port(SOCK_DGRAM, {ipv4_loopback, port});
    const scoped_root scope(phones.front().root);
    // Declared before the boards are started, so it outlives them. Its log goes into the first
    // phone's root.
    const child exchange(loop, {program_beside_this("pvxsim"), "exchange", std::to_string(port)},
                         "/var/log/exchange.log");
    run_phones(phones, "To call: Space, 1 0 2, Enter. To answer: Tab, Space.", loop);
}

std::string ask_for_password(const account& user)
{
    const std::string host = split_host_port(user.server, 0).host;
    // Looked up before the prompt, so that a wrong server name is reported before a password is
    // typed.
    if (!::gethostbyname(host.c_str()))
        give_up(format("There is no address for the server %s.", host));
    const std::string prompt = format("Password of %s at %s: ", user.number, user.server);
    // getpass returns a buffer of its own, which a later call overwrites, hence the copy.
    return std::string(text_of(::getpass(prompt.c_str())));
}

} // namespace

int run_desk(const desk_options& options)
{
    if (const auto problem = terminal_problem())
        give_up(*problem);
    const std::string home = home_folder(options);
    std::vector<desk_phone> phones = plan_phones(options, home);
    std::ranges::for_each(phones, require_room_for);

    event_loop loop;
    if (options.server.empty()) {
        loop.quit_on_signals();
        run_with_exchange(phones, options.port, loop);
    } else {
        // A reference, because the password must reach the vector from which run_phones provisions
        // the root.
        desk_phone& phone = phones.front();
        phone.user.password = ask_for_password(phone.user);
        // Comes after the prompt, since until the loop runs nothing would act on a signal that it
        // has taken over.
        loop.quit_on_signals();
        run_phones(phones, "To call: Space, the number, Enter. To answer: Space.", loop);
        // run_phones has returned and let go of its boards, so the password is no longer needed.
        // The scope makes forget_password work on this phone's store.
        const scoped_root scope(phone.root);
        forget_password();
    }
    print("Settings, call lists and logs are kept in %s.\n", home);
    return 0;
}

} // namespace pvx::sim
