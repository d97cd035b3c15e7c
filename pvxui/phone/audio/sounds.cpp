#include "phone/audio/sounds.h"

#include "common/format.h"

namespace pvx::ui {

std::optional<int> dtmf_code(char key)
{
    const auto place = std::string_view("123456789*0#").find(key);
    if (place == std::string_view::npos)
        return std::nullopt;
    return static_cast<int>(place) + 1;
}

std::optional<std::string> digit_file(char character)
{
    if (character == '.')
        return "/usr/au/digit/dot.au";
    if (is_digit(character))
        return format("/usr/au/digit/%c.au", character);
    return std::nullopt;
}

} // namespace pvx::ui
