#include "common/files.h"

#include "common/paths.h"

#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pvx {
namespace {

std::string_view folder_of(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? "." : path.substr(0, slash + 1);
}

bool sync_folder_of(std::string_view path)
{
    const unique_fd folder = open_file(folder_of(path), O_RDONLY | O_DIRECTORY);
    return folder && ::fsync(folder.get()) == 0;
}

} // namespace

unique_fd open_file(std::string_view path, int flags, mode_t mode)
{
    const std::string real_path = platform_path(path);
    return unique_fd(
        retry_interrupted([&] { return ::open(real_path.c_str(), flags | O_CLOEXEC, mode); }));
}

std::optional<struct stat> file_status(std::string_view path)
{
    struct stat status {};
    if (::stat(platform_path(path).c_str(), &status) != 0)
        return std::nullopt;
    return status;
}

std::optional<std::string> read_file(std::string_view path, std::size_t most)
{
    const unique_fd file = open_file(path, O_RDONLY);
    return file ? read_all(file.get(), most) : std::nullopt;
}

bool remove_file(std::string_view path)
{
    return ::unlink(platform_path(path).c_str()) == 0;
}

bool rename_file(std::string_view from, std::string_view to)
{
    return std::rename(platform_path(from).c_str(), platform_path(to).c_str()) == 0;
}

bool make_parent_folders(std::string_view path)
{
    for (auto slash = path.find('/', 1); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
        if (::mkdir(platform_path(path.substr(0, slash)).c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool replace_file(std::string_view path, byte_view content, mode_t mode, durability kind)
{
    const bool durable = kind == durability::survives_power_loss;
    const std::string draft_path = std::string(path) + ".new";

    remove_file(draft_path); // left by a writer that died
    const unique_fd draft = open_file(draft_path, O_WRONLY | O_CREAT | O_EXCL, mode);
    if (!draft)
        return false;
    if (!write_all(draft.get(), content) || (durable && ::fsync(draft.get()) != 0) ||
        !rename_file(draft_path, path)) {
        const int error = errno;
        remove_file(draft_path);
        errno = error;
        return false;
    }
    return !durable || sync_folder_of(path);
}

std::optional<pid_t> start_program(std::string_view path, std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // posix_spawn may report a program that cannot be run through the child's exit status alone.
    const std::string real_path = platform_path(path);
    if (::access(real_path.c_str(), X_OK) != 0)
        return std::nullopt;

    pid_t child = 0;
    errno = ::posix_spawn(&child, real_path.c_str(), nullptr, nullptr, argv.data(), environ);
    return errno == 0 ? std::optional(child) : std::nullopt;
}

bool run_program(std::string_view path, std::vector<std::string> arguments)
{
    const auto child = start_program(path, std::move(arguments));
    if (!child)
        return false;
    // Where SIGCHLD is ignored this fails with ECHILD, but only once the child has ended.
    retry_interrupted([&] { return ::waitpid(*child, nullptr, 0); });
    return true;
}

} // namespace pvx
