#include "browser/page/text.h"

#include "browser/browser_object.h"
#include "browser/http/form.h"
#include "browser/params.h"

#include <algorithm>

namespace pvx::ui {
namespace {

enum class escapes { resolved, kept };

constexpr std::string_view reference_start = "@(";
constexpr std::string_view escape_letters = "rnt";
constexpr std::string_view escaped_characters = "\r\n\t";

std::string value_of(const browser& b, std::string_view name)
{
    if (name.empty())
        return {};
    if (const auto parameter = url_get_param(b.url_params, name))
        return std::string(*parameter);
    return url_decode(url_get_param(b.variables, form_encode(name)).value_or(""));
}

std::string build_text(const browser& b, const page_element& element, std::size_t most,
                       escapes mode)
{
    const std::size_t blanks = std::max(to_int(attribute(element, "blank").value_or("")), 0);
    std::string text(std::min(blanks, most), ' ');

    const std::string source = mxmltree_gettext(element);
    std::string_view rest = source;
    while (!rest.empty() && text.size() <= most) {
        if (rest.starts_with(reference_start) && contains(rest, ")")) {
            const auto [name, after, closed] = split_once(rest.substr(reference_start.size()), ')');
            text += cut_text(value_of(b, cut_text(name, max_name_length)), max_value_length);
            rest = after;
        } else if (mode == escapes::resolved && rest.size() > 1 && rest[0] == '\\' &&
                   contains(escape_letters, rest.substr(1, 1))) {
            text += escaped_characters[escape_letters.find(rest[1])];
            rest.remove_prefix(2);
        } else {
            text += rest[0];
            rest.remove_prefix(1);
        }
    }
    return cut_text(text, most);
}

bool continues_character(char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::string cut_text(std::string_view text, std::size_t most)
{
    while (most > 0 && most < text.size() && continues_character(text[most]))
        --most;
    return std::string(text.substr(0, most));
}

std::string mxmltree_gettext2(const browser& b, const page_element& element, std::size_t most)
{
    return build_text(b, element, most, escapes::resolved);
}

std::string mxmltree_gettext3(const browser& b, const page_element& element, std::size_t most)
{
    return build_text(b, element, most, escapes::kept);
}

} // namespace pvx::ui
