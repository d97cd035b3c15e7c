// The names of SIP headers. A sender may spell a header by its long name, in any case, or by the
// one letter of its compact form, and each means the same.
#pragma once

#include <string_view>

namespace pvx::dolcan {

/// Whether a header spelled so is the one of this long name.
bool header_is_named(std::string_view spelled, std::string_view name);

} // namespace pvx::dolcan
