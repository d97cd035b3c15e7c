#include "browser/http/url.h"

#include "browser/http/failure_log.h"
#include "common/socket.h"

namespace pvx::ui {

std::optional<http_url> httpcParseURL(std::string_view url)
{
    constexpr std::string_view scheme = "http://";
    if (url.size() > max_url_length) {
        log_failure(ENAMETOOLONG);
        return std::nullopt;
    }
    if (url.starts_with(scheme))
        url.remove_prefix(scheme.size());

    // A colon in the path, or a slash in the query, says nothing about the server.
    const std::string_view authority = url.substr(0, url.find_first_of("/?"));
    const std::string_view path = url.substr(authority.size());
    if (authority.empty() || (!contains(authority, ":") && !path.starts_with('/')))
        return http_url{.path = std::string(url)};

    auto [host, port] = split_host_port(authority, local_web_port);
    if (host.empty() || port == 0) {
        log_failure(EINVAL);
        return std::nullopt;
    }
    return http_url{std::move(host), port, std::string(path)};
}

} // namespace pvx::ui
