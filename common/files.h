// The board's files and programs, named by their paths on the board (see paths.h). Failures leave
// their reason in errno.
#pragma once

#include "common/descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace pvx {

/// The descriptor is not inherited by other programs.
unique_fd open_file(std::string_view path, int flags, mode_t mode = 0600);

std::optional<struct stat> file_status(std::string_view path);
std::optional<std::string> read_file(std::string_view path, std::size_t most = std::string::npos);
bool remove_file(std::string_view path);
bool rename_file(std::string_view from, std::string_view to);

/// Makes the folders that lead to the file.
bool make_parent_folders(std::string_view path);

enum class durability { survives_crash, survives_power_loss };

/// Gives the file a new content, all or nothing. Writers of one file must take turns.
bool replace_file(std::string_view path, byte_view content, mode_t mode,
                  durability kind = durability::survives_power_loss);

/// Starts a program with the given argument list, whose first entry is the program's name.
std::optional<pid_t> start_program(std::string_view path, std::vector<std::string> arguments);

/// Starts a program and waits for its end; false when it could not be started.
bool run_program(std::string_view path, std::vector<std::string> arguments);

} // namespace pvx
