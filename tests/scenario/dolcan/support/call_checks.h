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

/// The bodies that the phone reads in an INVITE, as its 415 and its answer to OPTIONS list them.
constexpr const char* accepted_bodies =
    "application/sdp, multipart/mixed, multipart/alternative, multipart/signed";

/// The bodies of which the phone shows a text message, as its 415 to a MESSAGE lists them.
constexpr const char* accepted_texts =
    "text/plain, multipart/mixed, multipart/alternative, multipart/signed";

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

/// The same description with its media in another profile, such as "RTP/SAVP".
inline std::string in_profile(std::string sdp, std::string_view profile)
{
    return sdp.replace(sdp.find("RTP/AVP"), 7, profile);
}

/// linphone's offer with its media encryption set to SRTP, whether that is mandatory or not: its
/// one audio line is in the secure profile, and carries the keys.
inline std::string srtp_offer(const ipv4_endpoint& rtp = {peer_media_address, 4000})
{
    return format(
        "v=0\r\no=300 3935 2893 IN IP4 %s\r\ns=Talk\r\nc=IN IP4 %s\r\nt=0 0\r\n"
        "m=audio %d RTP/SAVP 96 0 8 18 101\r\n"
        "a=rtpmap:96 opus/48000/2\r\na=fmtp:18 annexb=yes\r\n"
        "a=rtpmap:101 telephone-event/8000\r\n"
        "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:lYXNmYqOGHqFyLaPTilse/bj3xkoTBfLc7uY9Bvo\r\n"
        "a=crypto:2 AES_CM_128_HMAC_SHA1_32 inline:yTMvVUiVLzuY0eZ6oLDipXVeKnqjXkZt9nwQEu2d\r\n"
        "a=rtcp-fb:* trr-int 1000\r\n",
        to_string(rtp.address), to_string(rtp.address), rtp.port);
}

} // namespace pvx::test
