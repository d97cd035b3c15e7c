// A phone's file tree, as the stand-ins need it: their sockets and pipes, and the step from one
// phone's tree into another's.
#pragma once

#include "common/files.h"

namespace pvx::sim {

/// Raw sound, 8000 signed 16-bit little-endian samples a second. Each is a pipe or a file.
constexpr std::string_view microphone_path = "/run/sim/microphone";
constexpr std::string_view earpiece_path = "/run/sim/earpiece";

/// Makes a folder this process's PVX_ROOT for a while.
class scoped_root {
public:
    explicit scoped_root(const std::string& folder);
    scoped_root(const scoped_root&) = delete;
    ~scoped_root();

private:
    std::string previous_;
};

/// Says what could not be done, and the reason in errno, and ends the process.
[[noreturn]] void fail(std::string_view what);

/// A listening Unix socket, in place of whatever lay at the path. Failure ends the process.
unique_fd listen_at(std::string_view path, int type);

/// Writes a file and the folders that lead to it. Failure ends the process.
void put_file(std::string_view path, std::string_view content, mode_t mode = 0600);

/// Makes a named pipe, unless something lies at the path. Failure ends the process.
void make_pipe(std::string_view path);

} // namespace pvx::sim
