// One connection from call control: the gateway's side of the media-gateway protocol, and the
// channels that were opened over it.
#pragma once

#include "sim/gateway/rtp_stream.h"

#include <map>

namespace pvx::sim {

enum class channel_mode : std::uint8_t { off, on, conference };

struct channel {
    std::uint32_t type = 0;
    std::uint8_t flag = 0;
    channel_mode mode = channel_mode::off;
    ipv4_endpoint remote_rtcp;
    rtp_stream stream;
    frame heard{};
};

std::string_view codec_name(law kind);

class session {
public:
    /// Takes bytes as they come, and gives the replies to the requests that they complete.
    bytes serve(byte_view received);

    /// False for a connection that only watches the gateway or asks for its description.
    bool in_use() const { return in_use_; }

    std::map<std::uint32_t, channel> channels;

private:
    bytes answer(byte_view payload);
    bytes open_channel(byte_reader& in);
    bytes send_event(byte_reader& in);

    bytes unread_;
    bool in_use_ = false;
};

} // namespace pvx::sim
