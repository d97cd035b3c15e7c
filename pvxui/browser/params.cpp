#include "browser/params.h"

#include "browser/http/failure_log.h"

namespace pvx::ui {
namespace {

/// The first pair of that name, as a part of the text.
std::optional<std::string_view> find_pair(std::string_view text, std::string_view name)
{
    const auto [address, query, has_query] = split_once(text, '?');
    for (std::string_view pair : words(has_query ? query : text, "&")) {
        if (split_once(pair, '=').before == name)
            return pair;
    }
    return std::nullopt;
}

/// With the '&' behind it.
void erase_pair(std::string& text, std::string_view pair)
{
    text.erase(pair.data() - text.data(), pair.size() + 1);
}

} // namespace

std::optional<std::string_view> url_get_param(std::string_view list, std::string_view name)
{
    const auto pair = find_pair(list, name);
    if (!pair)
        return std::nullopt;
    return split_once(*pair, '=').after;
}

void url_add_param(std::string& text, std::string_view name, std::string_view value)
{
    if (contains(text, "/") && !contains(text, "?"))
        text += '?';
    if (const auto old = find_pair(text, name))
        erase_pair(text, *old);
    if (!text.empty() && !text.ends_with('?') && !text.ends_with('&'))
        text += '&';
    text += format("%s=%s", name, value);
}

std::optional<std::string> url_del_param(std::string& list, std::string_view name)
{
    const auto pair = find_pair(list, name);
    if (!pair) {
        print_error("No variable %s to delete\n", name);
        log_failure();
        return std::nullopt;
    }
    std::string value(split_once(*pair, '=').after);
    erase_pair(list, *pair);
    return value;
}

std::string_view directory_of(std::string_view address)
{
    const std::string_view path = split_once(address, '?').before;
    const std::size_t slash = path.rfind('/');
    return path.substr(0, slash == std::string_view::npos ? 0 : slash);
}

std::string_view last_segment_of(std::string_view address)
{
    return address.substr(split_once(address, '?').before.rfind('/') + 1);
}

} // namespace pvx::ui
