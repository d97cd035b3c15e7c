// Texts for the display, in the user's language.
#pragma once

#include <string>
#include <string_view>

namespace pvx::ui {

/// The message catalogue's translation, or the text itself. The empty text stays empty.
std::string translate(std::string_view text);

} // namespace pvx::ui
