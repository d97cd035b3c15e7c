#include "sip/sdp_readers.h"

#include "gateway/codecs.h"
#include "kernel/log.h"
#include "sipstack/body_parts.h"
#include "sipstack/message.h"
#include "sipstack/offer_answer.h"

#include <algorithm>
#include <utility>

namespace pvx::dolcan {
namespace {

constexpr int max_payload_type = 127;

struct t38_option {
    std::string_view attribute;
    int bit;
};

constexpr t38_option t38_options[] = {
    {"T38FaxFillBitRemoval", 5},
    {"T38FaxTranscodingJBIG", 6},
    {"T38FaxTranscodingMMR", 7},
};

struct direction_name {
    std::string_view attribute;
    media_direction direction;
};

constexpr direction_name direction_names[] = {
    {"sendrecv", both_ways},
    {"sendonly", send_only},
    {"recvonly", {.sends = false, .receives = true}},
    {"inactive", {.sends = false, .receives = false}},
};

std::optional<media_direction> direction_in(const osip_list_t& attributes)
{
    for (const sdp_attribute_t& attribute : osip_items<sdp_attribute_t>(attributes)) {
        if (const auto direction = direction_named(text_of(attribute.a_att_field)))
            return direction;
    }
    return std::nullopt;
}

int ptime_of(const sdp_media_t& media)
{
    for (const sdp_attribute_t& attribute : sdp_attributes(media)) {
        const std::string_view name = text_of(attribute.a_att_field);
        log_info("attribute:%s->%s", name, attribute.a_att_value);
        if (iequals(name, "ptime")) {
            log_info("ptime = %s", attribute.a_att_value);
            return std::max(to_int(text_of(attribute.a_att_value)), 0);
        }
    }
    return 0;
}

std::uint16_t frames_per_packet(const mg_item& codec, std::int64_t ptime)
{
    if (ptime == 0)
        return codec.frames_per_packet;
    const std::int64_t nearest = (codec.frame_duration / 2 + ptime) / codec.frame_duration;
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(nearest, 1, UINT16_MAX));
}

media_fmt voice_fmt(const mg_item& codec, std::string_view encoding, const sdp_media_t& media)
{
    return {
        .name = codec.mg_codec,
        .payload_type = codec.payload_type,
        .clock_rate = static_cast<std::uint32_t>(to_int(split_once(encoding, '/').after)),
        .frame_size = codec.frame_size,
        .frames_per_packet = frames_per_packet(codec, ptime_of(media)),
        .frame_duration = codec.frame_duration,
    };
}

std::optional<media_fmt> choose_codec(const sdp_media_t& media)
{
    // A codec that no gateway has offered has no name to ask for it by.
    const auto usable = [](const mg_item* codec) { return codec && !codec->mg_codec.empty(); };

    for (std::string_view payload : sdp_payloads(media)) {
        if (const mg_item* codec = find_mg_item_by_pt(to_int(payload)); usable(codec)) {
            log_info("find payload type: %s", payload);
            return voice_fmt(*codec, codec->sdp_name, media);
        }
    }
    for (const rtpmap& map : sdp_rtpmaps(media)) {
        log_info("attribute:%s=%s", "rtpmap", map.encoding);
        log_info("li_type=%d", to_int(map.payload));
        if (const mg_item* codec = find_mg_item_by_sdp(map.encoding); usable(codec))
            return voice_fmt(*codec, map.encoding, media);
    }
    return std::nullopt;
}

void read_t38_attribute(std::string_view name, std::string_view value, media_fmt& fax)
{
    const std::uint32_t number = to_unsigned(value);
    if (iequals(name, "T38FaxVersion"))
        fax.payload_type = static_cast<std::uint8_t>(number);
    else if (iequals(name, "T38FaxRateManagement"))
        fax.clock_rate = iequals(value, "transferredTCF");
    else if (iequals(name, "T38FaxMaxBuffer"))
        fax.frame_size = static_cast<std::uint16_t>(number);
    else if (iequals(name, "T38FaxMaxDatagram"))
        fax.frame_samples = static_cast<std::uint16_t>(number);
    else if (iequals(name, "T38FaxUdpEC"))
        fax.frames_per_packet = iequals(value, "t38UDPFEC");

    for (const t38_option& option : t38_options) {
        if (iequals(name, option.attribute))
            fax.bit_rate |= number << option.bit;
    }
}

std::optional<std::uint8_t> telephone_events_of(const sdp_media_t& media,
                                                std::optional<std::uint32_t> clock_rate)
{
    for (const rtpmap& map : sdp_rtpmaps(media)) {
        const int type = to_int(map.payload);
        const text_halves rate = split_once(map.encoding, '/');
        // A map that names no rate fits any.
        const bool rate_fits =
            !clock_rate || !rate.found || std::cmp_equal(to_int(rate.after), *clock_rate);
        if (is_telephone_event(map.encoding) && rate_fits && type >= 0 && type <= max_payload_type)
            return static_cast<std::uint8_t>(type);
    }
    return std::nullopt;
}

/// The place of the first open line for which the test holds.
template <typename Test>
std::optional<int> first_open_line(const sdp_message_t& sdp, Test is_wanted)
{
    for (int at = 0; const sdp_media_t* media = sdp_medias(sdp).at(at); ++at) {
        if (sdp_open_port(*media) && is_wanted(*media))
            return at;
    }
    return std::nullopt;
}

} // namespace

media_line::media_line(const sdp_message_t& sdp, int index)
    : sdp_(&sdp), media_(sdp_medias(sdp).at(index)), index_(index)
{
}

part_reading description_of(const message_body& body)
{
    part_reading found = body_find(body, sdp_content_type);
    // A body that does not say its type has always been taken; it is the description when it reads
    // as one.
    if (!found.content && body.as_sent && body.whole.type.empty() && sdp_parse(*body.as_sent))
        found.content = body.as_sent;
    return found;
}

sdp_body get_sdp(const message_body& message)
{
    const auto body = description_of(message).content;
    if (!body) {
        log_info("no sdp in message!");
        return {};
    }
    sdp_ptr sdp = sdp_parse(*body);
    if (!sdp) {
        log_info("sdp errror!");
        return {.broken = true};
    }
    return {.sdp = std::move(sdp)};
}

std::optional<media_line> sdp_voice_line(const sdp_message_t& sdp, const osip_rfc3264& ours)
{
    const auto shares_voice = [&](const sdp_media_t& media) {
        const std::vector<audio_codec> shared = osip_rfc3264_match(ours, media);
        const bool voice = std::ranges::any_of(
            shared, [](const audio_codec& codec) { return !is_telephone_event(codec.encoding); });
        if (!voice && !shared.empty())
            log_info("only dtmf payload matched!");
        return voice;
    };
    const auto at = first_open_line(sdp, shares_voice);
    if (!at)
        log_info("no media found!");
    return at ? std::optional(media_line(sdp, *at)) : std::nullopt;
}

std::optional<media_line> sdp_fax_line(const sdp_message_t& sdp)
{
    const auto at =
        first_open_line(sdp, [](const sdp_media_t& media) { return sdp_media_is(media, "image"); });
    return at ? std::optional(media_line(sdp, *at)) : std::nullopt;
}

std::optional<media_line> sdp_own_line(const sdp_message_t& ours)
{
    const auto at = first_open_line(ours, [](const sdp_media_t&) { return true; });
    return at ? std::optional(media_line(ours, *at)) : std::nullopt;
}

std::optional<media_line> sdp_line_at(const sdp_message_t& sdp, int index)
{
    return index >= 0 && sdp_medias(sdp).at(index) ? std::optional(media_line(sdp, index))
                                                   : std::nullopt;
}

std::string_view sdp_address(const media_line& line)
{
    const sdp_connection_t* own = osip_items<sdp_connection_t>(line.media().c_connections).first();
    const sdp_connection_t* connection = own ? own : line.sdp().c_connection;
    return connection ? text_of(connection->c_addr) : "";
}

std::optional<std::uint16_t> sdp_port(const media_line& line)
{
    return parse_port(text_of(line.media().m_port));
}

std::optional<std::uint16_t> sdp_open_port(const sdp_media_t& media)
{
    const std::string_view text = text_of(media.m_port);
    const auto port = std::ranges::all_of(text, is_digit) ? parse_port(text) : std::nullopt;
    return port == 0 ? std::nullopt : port;
}

std::string_view direction_attribute(media_direction direction)
{
    for (const direction_name& name : direction_names) {
        if (name.direction == direction)
            return name.attribute;
    }
    return {};
}

std::optional<media_direction> direction_named(std::string_view attribute)
{
    for (const direction_name& name : direction_names) {
        if (iequals(attribute, name.attribute))
            return name.direction;
    }
    return std::nullopt;
}

media_direction sdp_media_direction(const media_line& line)
{
    const auto own = direction_in(line.media().a_attributes);
    return own.value_or(direction_in(line.sdp().a_attributes).value_or(both_ways));
}

bool sdp_is_hold(const media_line& line)
{
    return sdp_address(line) == hold_address || !sdp_media_direction(line).receives;
}

int sdp_get_ptime(const media_line& line)
{
    return ptime_of(line.media());
}

std::optional<std::uint8_t> get_sdp_payload_type(const sdp_media_t& media)
{
    return telephone_events_of(media, std::nullopt);
}

std::optional<std::uint8_t> get_sdp_payload_type(const media_line& line, std::uint32_t clock_rate)
{
    return telephone_events_of(line.media(), clock_rate);
}

std::optional<std::string_view> sdp_key_type(const media_line& line)
{
    const sdp_key_t* key = line.media().k_key;
    return key ? std::optional(text_of(key->k_keytype)) : std::nullopt;
}

std::optional<media_fmt> get_voice_fmt_from_sdp(const media_line& line)
{
    return choose_codec(line.media());
}

media_fmt get_t38_fmt_from_sdp(const media_line& line)
{
    media_fmt fax{.name = "t38fax"};
    log_info("media %s", line.media().m_media);
    for (const sdp_attribute_t& attribute : sdp_attributes(line.media()))
        read_t38_attribute(text_of(attribute.a_att_field), text_of(attribute.a_att_value), fax);
    return fax;
}

} // namespace pvx::dolcan
