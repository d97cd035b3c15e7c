// A board's file tree of the test's own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pvx::test {

/// Makes a fresh folder with etc/, tmp/ and dev/ in it, and removes it again. Unless told otherwise
/// it is this process's PVX_ROOT for as long as it lives.
class temp_root {
public:
    enum class use { as_pvx_root, for_other_processes };

    explicit temp_root(use purpose = use::as_pvx_root);
    temp_root(const temp_root&) = delete;
    ~temp_root();

    /// Where roots are made. Short, since a Unix socket's path has to fit into 107 characters.
    static inline std::string_view parent = "/tmp";

    const std::string& path() const { return path_; }

    /// Where a path of the board really is.
    std::string path(std::string_view board_path) const { return path_ + std::string(board_path); }

    /// Also makes the folders that lead to the file.
    void write(std::string_view board_path, std::string_view content) const;
    std::optional<std::string> read(std::string_view board_path) const;

private:
    std::string path_;
    use purpose_;
};

} // namespace pvx::test
