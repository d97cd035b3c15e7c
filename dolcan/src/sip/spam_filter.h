// With --spam, drops the refusals, CANCELs and BYEs of one particular pair of user agent and
// server.
#pragma once

#include <string_view>

namespace pvx::dolcan {

/// Compiles the pattern if the filter is on, and switches it off if that fails.
void spam_filter_init();

/// True when the message is to be dropped.
bool transport_spam_filter(std::string_view message);

} // namespace pvx::dolcan
