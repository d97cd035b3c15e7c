#include "tests/support/temp_root.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pvx::test {

namespace fs = std::filesystem;

temp_root::temp_root(use purpose) : path_(std::string(parent) + "/pvx-XXXXXX"), purpose_(purpose)
{
    if (!::mkdtemp(path_.data()))
        std::abort();
    for (const char* folder : {"/etc", "/tmp", "/dev"})
        fs::create_directory(path(folder));
    if (purpose_ == use::as_pvx_root)
        ::setenv("PVX_ROOT", path_.c_str(), 1);
}

temp_root::~temp_root()
{
    // Whatever still runs must never fall back to the machine's own files.
    if (purpose_ == use::as_pvx_root)
        ::setenv("PVX_ROOT", "/dev/null", 1);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void temp_root::write(std::string_view board_path, std::string_view content) const
{
    fs::create_directories(fs::path(path(board_path)).parent_path());
    std::ofstream(path(board_path), std::ios::binary) << content;
}

std::optional<std::string> temp_root::read(std::string_view board_path) const
{
    const std::ifstream file(path(board_path), std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

namespace {

// A test that forgets its temp_root finds no files at all.
const int root_is_always_set = ::setenv("PVX_ROOT", "/dev/null", 1);

} // namespace
} // namespace pvx::test
