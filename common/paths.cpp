#include "common/paths.h"

#include "common/text.h"

#include <cstdlib>

namespace pvx {

std::string_view platform_root()
{
    return text_of(std::getenv("PVX_ROOT"));
}

std::string platform_path(std::string_view path)
{
    const std::string_view root = platform_root();
    if (root.empty() || path.empty())
        return std::string(path);

    std::string below;
    for (std::string_view step : words(path.substr(0, path.find('\0')), "/")) {
        if (step == "..")
            below.resize(below.empty() ? 0 : below.rfind('/'));
        else if (step != ".")
            below.append("/").append(step);
    }
    return std::string(root) + below;
}

std::uint16_t platform_http_port(std::string_view host, std::uint16_t port)
{
    const bool local_server = port == 80 && (host == "127.0.0.1" || host == "localhost");
    const int moved = to_int(text_of(std::getenv("PVX_HTTP_PORT")));
    return local_server && moved > 0 && moved <= 0xFFFF ? static_cast<std::uint16_t>(moved) : port;
}

} // namespace pvx
