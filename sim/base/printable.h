// Text from outside made fit for a terminal or a page.
#pragma once

#include <string>
#include <string_view>

namespace pvx::sim {

/// Well-formed UTF-8 without control characters: a blank or '?' stands for whatever else there was.
std::string printable(std::string_view text);

} // namespace pvx::sim
