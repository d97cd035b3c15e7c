// Addresses of pages: "[http://]host[:port]/path", or a path alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pvx::ui {

constexpr std::string_view local_web_host = "127.0.0.1";
constexpr std::uint16_t local_web_port = 80;

/// For a page this includes the browser's variables.
constexpr std::size_t max_url_length = 127;

struct http_url {
    std::string host{local_web_host};
    std::uint16_t port = local_web_port;
    std::string path; // with its query

    /// Whether no other server than the local one is named.
    bool is_local() const { return host == local_web_host && port == local_web_port; }
};

/// Nothing, with a log line, for an address that is too long or has a colon without a host and a
/// port.
std::optional<http_url> httpcParseURL(std::string_view url);

} // namespace pvx::ui
