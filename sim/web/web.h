// `pvxsim web`: the local web server of the phone beneath PVX_ROOT, on loopback at PVX_HTTP_PORT.
// Besides its own pages it serves the files beneath /var/www, which take precedence.
#pragma once

#include "common/paths.h"
#include "common/socket.h"

namespace pvx::sim {

inline ipv4_endpoint web_endpoint()
{
    return {ipv4_loopback, platform_http_port("127.0.0.1", 80)};
}

int run_web();

} // namespace pvx::sim
