/*
 * Prepares the files that the phone's programs expect beneath the root. provision writes an
 * account into the settings store and into a factory copy; lay_out_root, run at each boot, clears
 * the run-time folders, adds what is missing and goes back to the factory copy when the flash has
 * been erased. claim_root guards the root with a file lock.
 */
#include "sim/board/layout.h"

#include "common/format.h"
#include "common/paths.h"
#include "common/syscfg.h"
#include "sim/base/root.h"
#include "sim/board/sounds.h"

#include <filesystem>
#include <sys/file.h>

namespace pvx::sim {
namespace {

constexpr std::string_view factory_settings = "/etc/syscfg.factory";
constexpr std::string_view password_key = "SIP_CONTACT0_PASSWD";
constexpr std::size_t partition_size = 65536;

// Arguments are taken as options while more than two remain, and those other than -w are passed
// over. Reading a record that does not exist creates it, and so gives an empty file.
constexpr std::string_view record_tool = R"(#!/bin/sh
# registry [-f] [-r|-w] RECORD FILE: copies a record into a file, or with -w a file into a record.
writing=
while [ $# -gt 2 ]; do
    [ "$1" = -w ] && writing=1
    shift
done
record=$PVX_ROOT/var/lib/pvx/$1.record
if [ "$writing" ]; then cp "$PVX_ROOT$2" "$record"; else touch "$record" && cp "$record" "$PVX_ROOT$2"; fi
)";

void put_unless_present(std::string_view path, std::string_view content)
{
    if (!file_status(path))
        put_file(path, content);
}

void empty_folder(std::string_view path)
{
    std::error_code ignored;
    std::filesystem::remove_all(platform_path(path), ignored);
    make_parent_folders(format("%s/file", path));
}

void lay_out_flash()
{
    // A leading zero byte marks an erased flash. Refilling the partitions with 0xFF below removes
    // that mark, so the next boot keeps its settings.
    const bool erased = read_file("/dev/fla5").value_or("").starts_with('\0');
    if (erased)
        put_file("/etc/syscfg", read_file(factory_settings).value_or(""));
    for (const char* partition : {"/dev/fla5", "/dev/fla6", "/dev/fla7"})
        if (erased || !file_status(partition))
            put_file(partition, std::string(partition_size, '\xFF'));
}

void save_settings()
{
    if (!syscfg_save())
        fail("save the settings in " + platform_path("/etc/syscfg"));
}

} // namespace

void provision(const account& user, const setting_list& defaults)
{
    const setting_list fixed{
        {"ENDPOINT_TYPE", "SIP"},
        {"SIP_REGISTRAR", user.server},
        {"SIP_LOCAL_PORT", std::to_string(user.port)},
        {"SIP_LOCAL_PHONE_NUM", user.number},
        {"SIP_GROUP_NUM", "1"},
        {"SIP_LINE0_UI", "/tmp/.pvxui"},
        {"SIP_CONTACT0_GROUP", "0"},
        {"SIP_CONTACT0_DIAL_DIGITS", user.number},
        {"SIP_CONTACT0_LOGIN", user.number},
    };
    setting_list changeable = defaults;
    // insert leaves keys alone that the caller's defaults already hold, and the merge below does
    // the same for the fixed ones. Fixed settings are rewritten each time; changeable ones are set
    // just when the store has none, so changes made on the phone last.
    changeable.insert({{"SIP_CONTACT0_DISPLAY_NAME", user.name},
                       {"SIP_OUTBAND_DTMF_TYPE", "1"},
                       {"USER_CMD_ENABLE", "1"},
                       {"TITLE_ON_LCD", std::string(trim(user.number + " " + user.name))}});

    empty_folder("/var/run");
    setting_list factory = fixed;
    factory.merge(changeable);
    std::string text;
    for (const auto& [key, value] : factory) {
        text += format("%s=%s\n", key, value);
        if (fixed.contains(key) || !getsyscfg(key))
            setsyscfg(key, value);
    }
    put_file(factory_settings, text);
    setsyscfg(password_key, user.password);
    save_settings();
}

void forget_password()
{
    empty_folder("/var/run");
    setsyscfg(password_key, "");
    save_settings();
}

unique_fd claim_root()
{
    constexpr std::string_view path = "/run/sim/lock";
    ::mkdir(platform_path("/").c_str(), 0700);
    make_parent_folders(path);
    unique_fd lock = open_file(path, O_WRONLY | O_CREAT);
    if (!lock)
        fail("write to " + platform_path(path));
    // The lock belongs to the open file, not to its name, so a lock file left over from an earlier
    // run blocks nobody.
    return ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0 ? std::move(lock) : unique_fd();
}

void lay_out_root()
{
    // pvxui signals the processes that it finds in /proc, so no old entry may stay.
    empty_folder("/proc");
    empty_folder("/var/run");
    make_parent_folders("/var/lib/pvx/phonebook.db");
    make_pipe("/etc/ipin");
    // Not replaced when present, because the desk puts the workstation's own copies here before it
    // starts a board.
    put_unless_present("/etc/hosts", "127.0.0.1 localhost\n");
    put_unless_present("/etc/resolv.conf", "nameserver 127.0.0.1\n");
    put_file("/sbin/registry", record_tool, 0700);
    install_sounds();
    lay_out_flash();
}

} // namespace pvx::sim
