// The records of the media-gateway protocol and their wire forms (docs/gateway-protocol.md).
// Numbers travel with their low byte first, addresses and ports in network order.
#pragma once

#include "common/socket.h"

namespace pvx::dolcan {

/// The first byte of a payload. The answer to a request is the next number; any other refuses it.
enum class mg_request : std::uint8_t {
    get_info = 1,
    open_channel = 3,
    set_channel = 5,
    enable_channel = 7,
    close_channel = 9,
    event = 13,
    session_attr = 15,
};

enum class channel_enable : std::uint8_t { off, on, conference };

enum class device_type : std::uint8_t { audio = 1, video, input, data };

/// The most devices of a gateway, and the most codecs of a device, that are read.
constexpr std::size_t mg_max_listed = 16;

constexpr std::uint8_t any_payload_type = 255;

/// One codec. For "t38fax" the numbers carry the fax parameters instead.
struct media_fmt {
    std::string name;
    std::uint8_t payload_type = 0;
    std::uint32_t bit_rate = 0;
    std::uint32_t clock_rate = 0;
    std::uint16_t frame_size = 0; // bytes
    std::uint16_t frame_samples = 0;
    std::uint16_t frames_per_packet = 0; // 0: the gateway's choice
    std::uint16_t frame_duration = 0;    // milliseconds

    bool operator==(const media_fmt&) const = default;
};

/// One media channel of a session. "Local" is the gateway's end, "remote" the peer's.
struct channel_info {
    std::uint32_t id = 0;
    std::uint32_t type = 0;
    std::uint8_t flag = 0;
    std::optional<ipv4_endpoint> local_rtp;
    std::optional<ipv4_endpoint> local_rtcp;
    std::optional<ipv4_endpoint> remote_rtp;
    std::optional<ipv4_endpoint> remote_rtcp;
    std::optional<media_fmt> codec;

    bool operator==(const channel_info&) const = default;
};

struct device_info {
    device_type type = device_type::audio;
    std::string name;
    std::vector<media_fmt> codecs;

    bool operator==(const device_info&) const = default;
};

struct media_gateway_info {
    std::string name;
    std::uint8_t value = 0; // the gateway's own business
    std::vector<device_info> devices;

    bool operator==(const media_gateway_info&) const = default;
};

/// Whether both mean the same codec, by payload type or else by name.
bool media_fmt_compare(const media_fmt& a, const media_fmt& b);

// An encoder fails on a codec without a name and on a list that is too long.
void encode_sin(byte_writer& out, const std::optional<ipv4_endpoint>& address);
bool encode_media_fmt(byte_writer& out, const media_fmt& fmt);
bool encode_channel_info(byte_writer& out, const channel_info& channel);
bool encode_device_info(byte_writer& out, const device_info& device);
bool encode_media_gateway_info(byte_writer& out, const media_gateway_info& info);

/// Nothing stands for an absent address here; the other decoders give nothing for a bad record.
std::optional<ipv4_endpoint> decode_sin(byte_reader& in);
std::optional<media_fmt> decode_media_fmt(byte_reader& in);
std::optional<channel_info> decode_channel_info(byte_reader& in); // the last record of its payload
std::optional<device_info> decode_device_info(byte_reader& in);
std::optional<media_gateway_info> decode_media_gateway_info(byte_reader& in);

} // namespace pvx::dolcan
