// The configuration store that the phone's programs share.
//
// Saved values are KEY=value lines in /etc/syscfg. Values that were set but not yet saved lie in
// /var/run, where every process sees them and a restart of the board forgets them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pvx {

std::optional<std::string> getsyscfg(std::string_view key);

/// The value, or the empty text for a key that is not set: most readers treat the two alike.
std::string syscfg_text(std::string_view key);

/// Whether the value is "1", which is how the store switches things on.
bool syscfg_flag(std::string_view key);

/// Line ends in the value become blanks. A key that could not be read back is refused.
bool setsyscfg(std::string_view key, std::string_view value);

/// Lets the platform act on the values set so far: runs /etc/syscfg.apply where the board has one.
bool syscfg_apply();

/// Makes every value set so far, by any process, survive a power failure.
bool syscfg_save();

} // namespace pvx
