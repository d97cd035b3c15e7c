// Posting a form to the local web server in one piece. The loop stands still meanwhile, so unlike
// the browser's client this never takes longer than five seconds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pvx::ui {

/// The beginning of the answer, head and all; nothing, with a word on standard error, on failure.
std::optional<std::string> post_form(std::string_view path, std::string_view form);

} // namespace pvx::ui
