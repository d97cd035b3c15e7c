// Parameter lists: "name=value" pairs joined by '&', alone or behind the '?' of an address. Names
// match whole. Nothing here encodes: names and values go in and come out as they stand in the list.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pvx::ui {

std::optional<std::string_view> url_get_param(std::string_view list, std::string_view name);

/// Sets a pair, which moves to the end. A text with a '/' and no '?' is an address without a query.
void url_add_param(std::string& text, std::string_view name, std::string_view value);

/// Removes a pair and gives its value; says so on standard error when there is none.
std::optional<std::string> url_del_param(std::string& list, std::string_view name);

/// What stands before the last '/' of the path, and what stands after it.
std::string_view directory_of(std::string_view address);
std::string_view last_segment_of(std::string_view address);

} // namespace pvx::ui
