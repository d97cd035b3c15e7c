// Cuts the bytes that come from call control and the pipe into lines of bounded length.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pvx::ui {

constexpr std::size_t max_line_length = 254;

/// A longer line is logged and dropped up to its line feed, so that no part of a caller's name can
/// pass for a command.
class line_splitter {
public:
    /// The lines that the bytes complete. Unless more follows, their end also ends a line.
    std::vector<std::string> split(std::string_view data, bool more_follows);

private:
    std::string line_;
    bool dropping_ = false;
};

} // namespace pvx::ui
