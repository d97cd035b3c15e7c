// The offer/answer model of RFC 3264 for audio: which of our codecs an offer shares, and the media
// lines of the answer.
#pragma once

#include "sipstack/sdp.h"

namespace pvx::dolcan {

struct audio_codec {
    int payload_type = 0;
    std::string encoding; // "PCMU/8000"

    bool operator==(const audio_codec&) const = default;
};

/// The codecs that we speak, best first.
using osip_rfc3264 = std::vector<audio_codec>;

/// Our codec for one that the peer names by its payload type and, if it has an rtpmap, its
/// encoding.
const audio_codec* osip_rfc3264_find_audio(const osip_rfc3264& ours, std::string_view payload,
                                           std::optional<std::string_view> encoding);

/// Whether a media line is audio in plain RTP (RFC 3551), the one profile that we speak. We do no
/// SRTP, so a secure or feedback profile is one that we refuse, whatever keys come with it.
bool is_plain_audio(const sdp_media_t& media);

/// The codecs that an offered media line shares with us, in our order. Empty unless it is plain
/// audio.
std::vector<audio_codec> osip_rfc3264_match(const osip_rfc3264& ours, const sdp_media_t& offered);

/// An answer that refuses each media line of the offer. Origin and connection are the caller's to
/// set.
sdp_ptr osip_rfc3264_prepare_answer(const sdp_message_t& offer);

/// Gives a media line these codecs, each with its rtpmap, in place of the formats it had.
void osip_rfc3264_complete_answer(sdp_media_t& media, const std::vector<audio_codec>& codecs);

bool is_telephone_event(std::string_view encoding);

} // namespace pvx::dolcan
