/*
 * Answers call control's requests, which arrive as length-prefixed messages in a byte stream.
 * serve() cuts the stream into messages, answer() picks a handler by the first byte, and the
 * handler gives either a reply, whose type is one above the request's, or a refusal with a reason.
 * Channels live in the session's map by the number that call control chose; opening one binds its
 * RTP port, later requests change or enable it, and closing erases it together with its stream.
 * Handlers check a request before they alter a channel, so a refused one leaves it as it was.
 */
#include "sim/gateway/session.h"

#include "common/console.h"

#include <algorithm>

namespace pvx::sim {
namespace {

/// The reply to each is the next number.
enum class request : std::uint8_t {
    info = 1,
    open_channel = 3,
    set_channel = 5,
    enable_channel = 7,
    close_channel = 9,
    event = 13,
    attribute = 15,
};

constexpr std::uint8_t refusal_type = 0xFF;
constexpr std::uint8_t audio_device = 1;
constexpr std::uint8_t dtmf_event = 6;
constexpr std::size_t name_width = 32;
constexpr std::array codecs{law::ulaw, law::alaw};

/// What the gateway reads of a channel record.
struct channel_record {
    std::uint32_t id = 0;
    std::uint32_t type = 0;
    std::uint8_t flag = 0;
    std::optional<ipv4_endpoint> remote_rtp;
    std::optional<ipv4_endpoint> remote_rtcp;
    std::optional<std::string_view> codec;
    std::uint8_t payload_type = 0;
    milliseconds packet_time{0};
};

std::optional<ipv4_endpoint> read_address(byte_reader& in)
{
    // Braces read left to right, as the message needs; between the arguments of a function call
    // the order would be open. Six zero bytes mean that no address is given, while address 0 with
    // a port counts as one, and rtp_stream sends nothing to it.
    const ipv4_endpoint endpoint{{in.be32()}, in.be16()};
    return endpoint == ipv4_endpoint{} ? std::nullopt : std::optional(endpoint);
}

channel_record read_channel(byte_reader& in)
{
    channel_record record{in.le32(), in.le32(), in.u8()};
    read_address(in); // the two local addresses are the gateway's to choose
    read_address(in);
    record.remote_rtp = read_address(in);
    record.remote_rtcp = read_address(in);
    // The codec part is optional and has the layout that write_codec() writes: 4 + 1 + 4 + 2 + 2 =
    // 13 bytes lie between the payload type and the packet time, and 3 come after it.
    if (!in.rest().empty()) {
        record.codec = in.padded_text(name_width);
        record.payload_type = in.u8();
        in.skip(13);                                  // rates and sizes, which G.711 fixes
        record.packet_time = milliseconds(in.le16()); // in frames of 1 ms
        in.skip(3);
    }
    return record;
}

void write_codec(byte_writer& out, law kind, milliseconds packet_time)
{
    constexpr int bit_rate = 64000;
    constexpr int clock_rate = 8000;
    out.padded_text(codec_name(kind), name_width).u8(static_cast<std::uint8_t>(kind));
    out.le32(bit_rate).u8(0).le32(clock_rate).le16(samples_per_ms).le16(samples_per_ms);
    out.le16(static_cast<std::uint16_t>(packet_time.count())).le16(1).u8(0);
}

bytes with_channel(byte_writer& out, std::uint32_t id, const channel& ch)
{
    const ipv4_endpoint& rtp = ch.stream.local();
    // RTCP's port follows from RTP's, such as 20001 for 20000; as RTP ports are even, the pairs of
    // two streams do not overlap.
    const ipv4_endpoint rtcp{rtp.address, static_cast<std::uint16_t>(rtp.port + 1)};
    out.le32(id).le32(ch.type).u8(ch.flag);
    for (const ipv4_endpoint& endpoint : {rtp, rtcp, ch.stream.remote, ch.remote_rtcp})
        out.be32(endpoint.address.value).be16(endpoint.port);
    if (ch.stream.codec)
        write_codec(out, *ch.stream.codec, ch.stream.packet_time);
    return out.take();
}

byte_writer reply_to(request type)
{
    byte_writer out;
    out.u8(static_cast<std::uint8_t>(static_cast<int>(type) + 1));
    return out;
}

bytes refuse(std::string_view reason)
{
    print_error("refused: %s\n", reason);
    return byte_writer().u8(refusal_type).text(reason).u8(0).take();
}

bytes describe_gateway()
{
    byte_writer out = reply_to(request::info);
    out.padded_text("pvxsim", name_width).fill(2).u8(1);
    out.u8(audio_device).padded_text("handset", name_width).u8(codecs.size());
    for (const law kind : codecs)
        write_codec(out, kind, frame_time);
    return out.take();
}

/// Changes what the record gives and keeps the rest; or changes nothing and says why.
std::optional<bytes> refusal_to_apply(const channel_record& record, channel& ch)
{
    // This sets the payload type for key events; the voice codec stays as it is.
    if (record.codec == "rfc2833") {
        ch.stream.event_type = record.payload_type;
    } else if (record.codec) {
        const auto found = std::ranges::find(codecs, *record.codec, codec_name);
        if (found == codecs.end())
            return refuse(format("codec %s is not carried", *record.codec));
        ch.stream.codec = *found;
        // 0 becomes 20 ms, 5 becomes 10 and 200 becomes 120.
        ch.stream.packet_time =
            record.packet_time == 0ms ? frame_time : std::clamp(record.packet_time, 10ms, 120ms);
    }
    ch.stream.remote = record.remote_rtp.value_or(ch.stream.remote);
    ch.remote_rtcp = record.remote_rtcp.value_or(ch.remote_rtcp);
    return std::nullopt;
}

bytes set_channel(std::uint32_t id, channel& ch, byte_reader& in)
{
    const channel_record record = read_channel(in);
    if (!in.ok())
        return refuse("malformed channel");
    if (auto refusal = refusal_to_apply(record, ch))
        return *refusal;
    // The number goes out twice here, once from this line and once from with_channel(), whereas
    // the reply to an opening has it once.
    return with_channel(reply_to(request::set_channel).le32(id), id, ch);
}

bytes enable_channel(channel& ch, byte_reader& in)
{
    const auto mode = static_cast<channel_mode>(in.u8());
    if (!in.ok() || mode > channel_mode::conference)
        return refuse("unknown mode");
    ch.mode = mode;
    return reply_to(request::enable_channel).take();
}

bytes set_attribute(byte_reader& in)
{
    const std::string_view name = as_text(in.take(in.u8()));
    const std::string_view value = as_text(in.take(in.u8()));
    if (!in.ok())
        return refuse("malformed attribute");
    // Accepting a cipher would let call control take the voice for encrypted, though rtp_stream
    // sends plain G.711. Other attributes are acknowledged without effect.
    if (name == "crypt" && !value.empty())
        return refuse(format("voice cipher %s is not carried", value));
    return reply_to(request::attribute).take();
}

} // namespace

std::string_view codec_name(law kind)
{
    return kind == law::ulaw ? "ulaw" : "alaw";
}

bytes session::serve(byte_view received)
{
    unread_.insert(unread_.end(), received.begin(), received.end());
    byte_writer replies;
    for (;;) {
        byte_reader in(unread_);
        const byte_view payload = in.take(in.le16());
        // While a part of the message is still to come, unread_ is left whole and read afresh at
        // the next call: 03 00 07 announces three bytes and has one.
        if (!in.ok())
            return replies.take();
        // payload points into unread_, so the answer must be complete before unread_ is replaced.
        const bytes reply = answer(payload);
        replies.le16(static_cast<std::uint16_t>(reply.size())).append(reply);
        unread_ = to_bytes(in.rest());
    }
}

bytes session::answer(byte_view payload)
{
    byte_reader in(payload);
    const auto type = static_cast<request>(in.u8());
    // Refused and unknown requests set this too, and nothing here clears it.
    in_use_ |= type != request::info;
    switch (type) {
    case request::info:
        return describe_gateway();
    case request::open_channel:
        return open_channel(in);
    case request::event:
        return send_event(in);
    case request::attribute:
        return set_attribute(in);
    case request::set_channel:
    case request::enable_channel:
    case request::close_channel:
        break;
    default:
        return refuse(format("unknown request %d", type));
    }

    const auto found = channels.find(in.le32());
    if (found == channels.end())
        return refuse("no such channel");
    if (type == request::set_channel)
        return set_channel(found->first, found->second, in);
    if (type == request::enable_channel)
        return enable_channel(found->second, in);
    channels.erase(found);
    return reply_to(type).take();
}

bytes session::open_channel(byte_reader& in)
{
    const channel_record record = read_channel(in);
    if (!in.ok())
        return refuse("malformed channel");

    // Here the fourth address is the SIP server: the channel belongs on the interface that faces
    // it. Only the address counts, but a port is needed to ask for a route.
    channel ch{record.type, record.flag};
    // Without that address the channel is opened on loopback. The %m takes errno as the failed
    // open() left it, so no other call may come in between.
    if (!ch.stream.open({record.remote_rtcp ? record.remote_rtcp->address : ipv4_loopback, 1}))
        return refuse(format("no port for RTP: %m"));
    if (auto refusal = refusal_to_apply(record, ch))
        return *refusal;

    // For a number already in use, the old stream gives way only now, after the steps that can
    // refuse.
    const auto opened = channels.insert_or_assign(record.id, std::move(ch)).first;
    byte_writer out = reply_to(request::open_channel);
    return with_channel(out, record.id, opened->second);
}

bytes session::send_event(byte_reader& in)
{
    const std::uint8_t kind = in.u8();
    const auto found = channels.find(in.le32());
    const byte_view data = in.take(in.le16());
    if (found == channels.end())
        return refuse("no such channel");
    rtp_stream& stream = found->second.stream;
    // The data are the payload type and the key's character. queue_digit() stands last because it
    // acts: a wrong kind or length is refused before anything is queued.
    if (kind != dtmf_event || data.size() != 2 || !stream.queue_digit(static_cast<char>(data[1])))
        return refuse("unknown event");
    stream.event_type = data[0];
    return reply_to(request::event).take();
}

} // namespace pvx::sim
