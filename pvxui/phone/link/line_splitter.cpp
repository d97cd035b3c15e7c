#include "phone/link/line_splitter.h"

#include "runtime/log.h"

#include <utility>

namespace pvx::ui {

std::vector<std::string> line_splitter::split(std::string_view data, bool more_follows)
{
    std::vector<std::string> lines;
    while (!data.empty()) {
        const auto [piece, rest, ends_line] = split_once(data, '\n');
        if (!dropping_ && line_.size() + piece.size() > max_line_length) {
            logfail();
            line_.clear();
            dropping_ = true;
        }
        if (!dropping_)
            line_ += piece;
        if (ends_line && !std::exchange(dropping_, false))
            lines.push_back(std::exchange(line_, {}));
        data = rest;
    }
    if (!more_follows && !line_.empty())
        lines.push_back(std::exchange(line_, {}));
    return lines;
}

} // namespace pvx::ui
