// What the phone reads from a session description: where the media go, which codec they use, and
// the parameters of a fax.
#pragma once

#include "gateway/mgproto.h"
#include "sipstack/sdp.h"

namespace pvx::dolcan {

constexpr std::string_view sdp_content_type = "application/sdp";

/// The connection address by which one end holds a call.
constexpr std::string_view hold_address = "0.0.0.0";

/// The key line's type by which both ends agree on the fast cipher.
constexpr std::string_view fast_cipher_key = "D-OVozuv";

struct sdp_body {
    sdp_ptr sdp;         // null when the message has none that can be used
    bool broken = false; // it has one, which does not parse
};

/// The description that the message carries, alone or as a part of its body.
sdp_body get_sdp(const osip_message_t& message);

/// The first media line of this type.
const sdp_media_t* sdp_find_media(const sdp_message_t& sdp, std::string_view type);

/// The address of a media line, else the session's; empty when there is none.
std::string_view sdp_address(const sdp_message_t& sdp, const sdp_media_t* media);

/// The address of the first media line of this type, else the session's.
std::string_view sdp_address(const sdp_message_t& sdp, std::string_view type = "audio");

std::optional<std::uint16_t> sdp_port(const sdp_media_t& media);

/// The port of the first media line of this type.
std::optional<std::uint16_t> sdp_port(const sdp_message_t& sdp, std::string_view type = "audio");

/// The port of a media line that can carry media: a decimal number from 1 to 65535. Port 0 closes
/// the line (RFC 3264, 5.1), and any other text names no port at all.
std::optional<std::uint16_t> sdp_open_port(const sdp_media_t& media);

/// Whether that line is there and open. A peer that changes between voice and fax often keeps the
/// line it has done with, under port 0.
bool sdp_has_stream(const sdp_message_t& sdp, std::string_view type);

bool sdp_is_fax_only(const sdp_message_t& sdp);

/// Which ways one end lets a media line carry media.
struct media_direction {
    bool sends = true;
    bool receives = true;

    bool operator==(const media_direction&) const = default;
};

constexpr media_direction send_only{.sends = true, .receives = false};
constexpr media_direction both_ways{};

/// The attribute that says it ("sendonly"), and the direction that an attribute says, if any.
std::string_view direction_attribute(media_direction direction);
std::optional<media_direction> direction_named(std::string_view attribute);

/// As the line's own attribute says, else the session's (RFC 3264, 5.1).
media_direction sdp_media_direction(const sdp_message_t& sdp, const sdp_media_t* media);

/// Whether the end holds the call: it takes no media, or has them sent nowhere.
bool sdp_is_hold(const sdp_message_t& sdp);

/// The first positive packet time of an open audio line in plain RTP, in milliseconds, or 0.
int sdp_get_ptime(const sdp_message_t& sdp);

/// The payload type of telephone events on one media line of our own.
std::optional<std::uint8_t> get_sdp_payload_type(const sdp_media_t& media);

/// The peer's payload type of telephone events, on the first open audio line in plain RTP that has
/// them at the clock rate of the voice codec (RFC 4733, 2.1). A peer may offer them at several.
std::optional<std::uint8_t> get_sdp_payload_type(const sdp_message_t& sdp,
                                                 std::uint32_t clock_rate);

/// The type of the first media line's key, if it has one.
std::optional<std::string_view> sdp_key_type(const sdp_message_t& sdp);

/// The first audio codec of an open line in plain RTP that the gateway knows too, with the packet
/// size that the ptime asks for.
std::optional<media_fmt> get_voice_fmt_from_sdp(const sdp_message_t& sdp);

/// The fax parameters of the image lines, in the places where the gateway expects them.
media_fmt get_t38_fmt_from_sdp(const sdp_message_t& sdp);

} // namespace pvx::dolcan
