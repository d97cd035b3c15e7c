#include "sim/base/root.h"

#include "common/console.h"
#include "common/paths.h"
#include "common/socket.h"

#include <cstdlib>

namespace pvx::sim {

scoped_root::scoped_root(const std::string& folder) : previous_(platform_root())
{
    ::setenv("PVX_ROOT", folder.c_str(), 1);
}

scoped_root::~scoped_root()
{
    // Never none: that would be the machine's own files.
    ::setenv("PVX_ROOT", previous_.empty() ? "/dev/null" : previous_.c_str(), 1);
}

void fail(std::string_view what)
{
    print_error("Cannot %s: %m.\n", what);
    std::_Exit(EXIT_FAILURE);
}

unique_fd listen_at(std::string_view path, int type)
{
    make_parent_folders(path);
    remove_file(path);
    unique_fd listener = open_socket(AF_UNIX, type);
    const auto address = socket_address::for_path(path);
    if (!address || !bind_socket(listener.get(), *address) ||
        ::listen(listener.get(), SOMAXCONN) != 0)
        fail("listen at " + platform_path(path));
    return listener;
}

void put_file(std::string_view path, std::string_view content, mode_t mode)
{
    if (!make_parent_folders(path) ||
        !replace_file(path, as_bytes(content), mode, durability::survives_crash))
        fail("write " + platform_path(path));
}

void make_pipe(std::string_view path)
{
    make_parent_folders(path);
    if (::mkfifo(platform_path(path).c_str(), 0600) != 0 && errno != EEXIST)
        fail("make the pipe " + platform_path(path));
}

} // namespace pvx::sim
