// Where the board's files are. With PVX_ROOT=DIR in the environment every path that is built in or
// comes from a setting or a page lies beneath DIR, so that several phones can share a workstation.
// Only what belongs to the running kernel (/proc/self, /proc/net) is opened without coming here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pvx {

/// The value of PVX_ROOT; empty on the board.
std::string_view platform_root();

/// The path to hand to the kernel. No ".." leads out of the root.
std::string platform_path(std::string_view path);

/// The port to connect to: PVX_HTTP_PORT stands in for port 80 of the local web server.
std::uint16_t platform_http_port(std::string_view host, std::uint16_t port);

} // namespace pvx
