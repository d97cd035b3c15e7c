#include "phone/board_services.h"

#include "common/console.h"
#include "common/device.h"
#include "common/files.h"
#include "common/paths.h"
#include "runtime/log.h"

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <limits>
#include <memory>

namespace pvx::ui {
namespace {

constexpr std::string_view flash_partitions[] = {"/dev/fla5", "/dev/fla6", "/dev/fla7"};
constexpr std::string_view service_pipe = "/tmp/svcctl";
constexpr std::size_t max_program_path = 4096;
constexpr std::string_view application_folder = "/usr/ui/apps/";

struct folder_closer {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

/// Empty for a process that has gone or has no command line.
std::string program_name(std::string_view process)
{
    const std::string command_line =
        read_file(format("/proc/%s/cmdline", process), max_program_path).value_or("");
    const std::string_view program = split_once(command_line, '\0').before;
    return std::string(program.substr(program.rfind('/') + 1));
}

bool is_executable(std::string_view path)
{
    return ::access(platform_path(path).c_str(), X_OK) == 0;
}

/// A device says itself where it ends, but a plain file would grow until the disk is full.
std::uint64_t most_to_erase(const device& partition)
{
    struct stat status {};
    const bool is_plain = ::fstat(partition.fd(), &status) == 0 && S_ISREG(status.st_mode);
    return is_plain ? status.st_size : std::numeric_limits<std::uint64_t>::max();
}

bool erase_partition(std::string_view path)
{
    static constexpr std::array<std::uint8_t, 4096> zeros{};

    const device partition = device::open(path, O_WRONLY);
    if (!partition) {
        print_error("cannot open %s: %m\n", path);
        return false;
    }
    for (std::uint64_t left = most_to_erase(partition); left > 0;) {
        const auto block = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
        const ssize_t written = partition.write(byte_view(zeros).first(block));
        if (written < 0 && errno != ENOSPC && errno != EFBIG) {
            logsyserr();
            return false;
        }
        left = written > 0 ? left - written : 0;
    }
    ::fsync(partition.fd());
    return true;
}

} // namespace

void killall(std::string_view name, int signal)
{
    const std::unique_ptr<DIR, folder_closer> processes(::opendir(platform_path("/proc").c_str()));
    if (!processes) {
        const source_place place = source_place::here();
        print_error("cannot open /proc %s %d\n", place.file(), place.line);
        return;
    }
    while (const dirent* entry = ::readdir(processes.get())) {
        const pid_t process = to_int(entry->d_name);
        if (process > 0 && program_name(entry->d_name) == name)
            ::kill(process, signal);
    }
}

std::optional<pid_t> exec_command(std::string_view command)
{
    const std::string path =
        is_executable(command) ? std::string(command) : format("%s%s", application_folder, command);
    print("cmd=[%s]   argv[1]=[%s]\n", path, command);
    return start_program(path, {std::string(command)});
}

bool reset()
{
    return std::ranges::all_of(flash_partitions, erase_partition);
}

bool reboot_device()
{
    const unique_fd pipe = open_file(service_pipe, O_WRONLY | O_NONBLOCK);
    if (!pipe) {
        logsyserr();
        return false;
    }
    if (!write_all(pipe.get(), as_bytes("start reboot"))) {
        print("write occured error\n");
        return false;
    }
    return true;
}

} // namespace pvx::ui
