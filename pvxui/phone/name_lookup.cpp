#include "phone/name_lookup.h"

#include "browser/http/form.h"
#include "common/console.h"
#include "phone/web_post.h"

namespace pvx::ui {
namespace {

constexpr std::size_t max_name = 63;
constexpr int max_trailing_blanks = 2;

} // namespace

std::optional<std::string> phonebook_get_name_by_number(std::string_view path,
                                                        std::string_view number)
{
    print("start phonebook get name by number, path=[%s]; number=[%s] \n ", path, number);
    auto answer = post_form(path, "number=" + form_encode(number));
    if (!answer)
        return std::nullopt;

    std::erase(*answer, '\r'); // servers end their lines either way
    const auto blank_line = answer->find("\n\n");
    if (blank_line == std::string::npos)
        return "";
    std::string_view name =
        split_once(std::string_view(*answer).substr(blank_line + 2), '\n').before;
    for (int blanks = 0; blanks < max_trailing_blanks && name.ends_with(' '); ++blanks)
        name.remove_suffix(1);
    return std::string(name.substr(0, max_name));
}

} // namespace pvx::ui
