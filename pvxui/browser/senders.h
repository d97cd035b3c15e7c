// One-shot messages from a page to a TCP, UDP or Unix socket. Nothing is received or retried.
#pragma once

#include <string_view>

namespace pvx::ui {

/// The address is "STREAM:", "TCP:", "DGRAM:" or "UDP:", and then "address:port" or the path of a
/// Unix socket. Failures are logged.
bool browser_send_msg(std::string_view address, std::string_view message);

} // namespace pvx::ui
