#include "sipstack/offer_answer.h"

#include "common/console.h"

namespace pvx::dolcan {
namespace {

constexpr std::string_view plain_rtp = "RTP/AVP";

bool encodings_match(std::string_view a, std::string_view b)
{
    // The annexes of G.723 and G.729 go by many names and all interwork.
    const auto both_contain = [&](std::string_view part) {
        return contains(a, part) && contains(b, part);
    };
    return istarts_with(a, b) || istarts_with(b, a) || both_contain("723") || both_contain("729");
}

bool payloads_match(std::string_view a, std::string_view b)
{
    const source_place place = source_place::here();
    print("%s:%d:%s():compare between %s and %s\n", place.file(), place.line, place.function, a, b);
    return a == b;
}

std::optional<std::string_view> encoding_of(const std::vector<rtpmap>& maps,
                                            std::string_view payload)
{
    for (const rtpmap& map : maps) {
        if (map.payload == payload)
            return map.encoding;
    }
    return std::nullopt;
}

} // namespace

const audio_codec* osip_rfc3264_find_audio(const osip_rfc3264& ours, std::string_view payload,
                                           std::optional<std::string_view> encoding)
{
    for (const audio_codec& codec : ours) {
        if (encoding ? encodings_match(codec.encoding, *encoding)
                     : payloads_match(std::to_string(codec.payload_type), payload))
            return &codec;
    }
    return nullptr;
}

bool is_plain_audio(const sdp_media_t& media)
{
    return sdp_media_is(media, "audio") && iequals(text_of(media.m_proto), plain_rtp);
}

std::vector<audio_codec> osip_rfc3264_match(const osip_rfc3264& ours, const sdp_media_t& offered)
{
    if (!is_plain_audio(offered))
        return {};

    // For each of our codecs, the first payload type under which the offer has it.
    const std::vector<rtpmap> maps = sdp_rtpmaps(offered);
    std::vector<std::optional<int>> offered_as(ours.size());
    for (std::string_view payload : sdp_payloads(offered)) {
        const audio_codec* codec =
            osip_rfc3264_find_audio(ours, payload, encoding_of(maps, payload));
        if (codec && !offered_as[codec - ours.data()])
            offered_as[codec - ours.data()] = to_int(payload);
    }

    std::vector<audio_codec> shared;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (!offered_as[i])
            continue;
        shared.push_back(ours[i]);
        // The gateway knows voice codecs by our numbers, but is told the peer's for digits.
        if (is_telephone_event(ours[i].encoding))
            shared.back().payload_type = *offered_as[i];
    }
    return shared;
}

sdp_ptr osip_rfc3264_prepare_answer(const sdp_message_t& offer)
{
    sdp_ptr answer = sdp_create();
    sdp_add_unbounded_time(*answer);
    for (const sdp_media_t& offered : sdp_medias(offer)) {
        sdp_media_t& refused =
            sdp_add_media(*answer, text_of(offered.m_media), "0", text_of(offered.m_proto));
        // Even a refused line must name a format.
        const auto payloads = sdp_payloads(offered);
        sdp_add_payload(refused, payloads.empty() ? "0" : payloads.front());
    }
    return answer;
}

void osip_rfc3264_complete_answer(sdp_media_t& media, const std::vector<audio_codec>& codecs)
{
    osip_list_ofchar_free(&media.m_payloads);
    for (const audio_codec& codec : codecs) {
        sdp_add_payload(media, std::to_string(codec.payload_type));
        sdp_add_attribute(media, "rtpmap", format("%d %s", codec.payload_type, codec.encoding));
    }
}

bool is_telephone_event(std::string_view encoding)
{
    return istarts_with(encoding, "telephone-event");
}

} // namespace pvx::dolcan
