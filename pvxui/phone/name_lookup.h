// Asking the local web server, in place of the phone-book file, for the name behind a number.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pvx::ui {

/// The first line of the page's answer; nothing when the server cannot be reached.
std::optional<std::string> phonebook_get_name_by_number(std::string_view path,
                                                        std::string_view number);

} // namespace pvx::ui
