// Short ways to say what the tests of calls look at again and again.
#pragma once

#include "common/format.h"
#include "model/line_states.h"
#include "tests/scenario/dolcan/support/scenario.h"

namespace pvx::test {

using dolcan::line_state;

/// The methods that the phone serves, as every Allow header of its lists them.
constexpr const char* served_methods =
    "INVITE, ACK, BYE, CANCEL, OPTIONS, NOTIFY, REFER, MESSAGE, INFO";

/// Where the gateway's open channels send the user's voice just now.
inline std::vector<ipv4_endpoint> voice_goes_to(scripted_gateway& gateway)
{
    std::vector<ipv4_endpoint> found;
    for (const scripted_gateway::session_record* session : gateway.open_sessions()) {
        if (session->channel().mode != scripted_gateway::off)
            found.push_back(session->channel().remote);
    }
    return found;
}

inline sip_extras proxy_challenge()
{
    return {{R"(Proxy-Authenticate: Digest realm="test", nonce="abc")"}};
}

inline std::string fax_sdp(std::uint16_t port, std::string_view attributes = "")
{
    return format("v=0\r\no=peer 1 2 IN IP4 192.0.2.10\r\ns=-\r\nc=IN IP4 192.0.2.10\r\nt=0 0\r\n"
                  "m=image %d udptl t38\r\n%s",
                  port, attributes);
}

} // namespace pvx::test
