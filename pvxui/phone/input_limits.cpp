#include "phone/input_limits.h"

#include "runtime/log.h"

namespace pvx::ui {

std::string bounded(std::string_view text, std::size_t limit)
{
    if (text.size() > limit)
        dlog("a text of %d characters is cut to %d", text.size(), limit);
    return std::string(text.substr(0, limit));
}

bool is_dial_key(std::string_view text)
{
    return text.find_first_not_of("1234567890*#") == std::string_view::npos;
}

void append_dial_key(std::string& buffer, std::string_view key)
{
    if (is_dial_key(key))
        buffer = bounded(buffer + std::string(key), max_number_length);
}

} // namespace pvx::ui
