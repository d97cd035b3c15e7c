#include "gateway/mgproto.h"

#include "kernel/log.h"

#include <algorithm>

namespace pvx::dolcan {
namespace {

constexpr std::size_t name_width = 32;

/// A name that fills its field goes without a NUL.
void encode_name(byte_writer& out, std::string_view name)
{
    name = name.substr(0, name_width);
    out.text(name).fill(name_width - name.size());
}

template <class T>
bool encode_list(byte_writer& out, const std::vector<T>& list,
                 bool (*encode)(byte_writer&, const T&))
{
    out.u8(static_cast<std::uint8_t>(list.size()));
    if (list.size() <= mg_max_listed &&
        std::ranges::all_of(list, [&](const T& item) { return encode(out, item); }))
        return true;
    log_alert("FUNCTION FAILED");
    return false;
}

template <class T>
bool decode_list(byte_reader& in, std::size_t count, std::vector<T>& list,
                 std::optional<T> (*decode)(byte_reader&))
{
    while (list.size() < count) {
        auto item = decode(in);
        if (!item)
            return false;
        list.push_back(std::move(*item));
    }
    return in.ok();
}

} // namespace

bool media_fmt_compare(const media_fmt& a, const media_fmt& b)
{
    return (a.payload_type != any_payload_type && a.payload_type == b.payload_type) ||
           a.name == b.name;
}

void encode_sin(byte_writer& out, const std::optional<ipv4_endpoint>& address)
{
    const ipv4_endpoint written = address.value_or(ipv4_endpoint{});
    out.be32(written.address.value).be16(written.port);
}

std::optional<ipv4_endpoint> decode_sin(byte_reader& in)
{
    const ipv4_endpoint address{{in.be32()}, in.be16()};
    if (address == ipv4_endpoint{})
        return std::nullopt;
    return address;
}

bool encode_media_fmt(byte_writer& out, const media_fmt& fmt)
{
    if (fmt.name.empty())
        return false;
    encode_name(out, fmt.name);
    out.u8(fmt.payload_type).le32(fmt.bit_rate).fill(1).le32(fmt.clock_rate);
    out.le16(fmt.frame_size).le16(fmt.frame_samples);
    out.le16(fmt.frames_per_packet).le16(fmt.frame_duration).fill(1);
    return true;
}

std::optional<media_fmt> decode_media_fmt(byte_reader& in)
{
    media_fmt fmt;
    fmt.name = in.padded_text(name_width);
    fmt.payload_type = in.u8();
    fmt.bit_rate = in.le32();
    in.skip(1);
    fmt.clock_rate = in.le32();
    fmt.frame_size = in.le16();
    fmt.frame_samples = in.le16();
    fmt.frames_per_packet = in.le16();
    fmt.frame_duration = in.le16();
    in.skip(1);
    if (!in.ok())
        return std::nullopt;
    return fmt;
}

bool encode_channel_info(byte_writer& out, const channel_info& channel)
{
    out.le32(channel.id).le32(channel.type).u8(channel.flag);
    encode_sin(out, channel.local_rtp);
    encode_sin(out, channel.local_rtcp);
    encode_sin(out, channel.remote_rtp);
    encode_sin(out, channel.remote_rtcp);
    return !channel.codec || encode_media_fmt(out, *channel.codec);
}

std::optional<channel_info> decode_channel_info(byte_reader& in)
{
    channel_info channel;
    channel.id = in.le32();
    channel.type = in.le32();
    channel.flag = in.u8();
    channel.local_rtp = decode_sin(in);
    channel.local_rtcp = decode_sin(in);
    channel.remote_rtp = decode_sin(in);
    channel.remote_rtcp = decode_sin(in);
    if (!in.rest().empty())
        channel.codec = decode_media_fmt(in);
    if (!in.ok())
        return std::nullopt;
    return channel;
}

bool encode_device_info(byte_writer& out, const device_info& device)
{
    out.u8(static_cast<std::uint8_t>(device.type));
    encode_name(out, device.name);
    return encode_list(out, device.codecs, encode_media_fmt);
}

std::optional<device_info> decode_device_info(byte_reader& in)
{
    device_info device;
    device.type = device_type{in.u8()};
    device.name = in.padded_text(name_width);
    // Surplus codecs are read too, because the next device begins behind them.
    if (device.type < device_type::audio || device.type > device_type::data ||
        !decode_list(in, in.u8(), device.codecs, decode_media_fmt))
        return std::nullopt;
    device.codecs.resize(std::min(device.codecs.size(), mg_max_listed));
    return device;
}

bool encode_media_gateway_info(byte_writer& out, const media_gateway_info& info)
{
    encode_name(out, info.name);
    out.fill(1).u8(info.value);
    return encode_list(out, info.devices, encode_device_info);
}

std::optional<media_gateway_info> decode_media_gateway_info(byte_reader& in)
{
    media_gateway_info info;
    info.name = in.padded_text(name_width);
    in.skip(1);
    info.value = in.u8();
    const std::size_t count = std::min<std::size_t>(in.u8(), mg_max_listed);
    if (!decode_list(in, count, info.devices, decode_device_info))
        return std::nullopt;
    return info;
}

} // namespace pvx::dolcan
