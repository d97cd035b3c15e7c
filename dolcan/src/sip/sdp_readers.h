// What the phone reads from a session description: where the media go, which codec they use, and
// the parameters of a fax.
#pragma once

#include "gateway/mgproto.h"
#include "sipstack/body_parts.h"
#include "sipstack/offer_answer.h"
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

/// What of the body is the message's description: a body or a part that says it is one, or a body
/// that does not say its type and reads as one. The offer's admission and its reading both ask
/// this, so that an offer that rings is the one that the answer takes.
part_reading description_of(const message_body& body);

/// The description that the message carries, alone or as a part of its body.
sdp_body get_sdp(const message_body& message);

/// One media line of a peer's description, or of ours, with the description around it: the line
/// that carries the call's voice, or its fax. What a line says (address, port, codec, telephone
/// events, packet time, direction, fax parameters, key) is read of this line alone, and only the
/// choices below make one, so that every reading comes from the line that the answer took.
class media_line {
public:
    const sdp_message_t& sdp() const { return *sdp_; }
    const sdp_media_t& media() const { return *media_; }

    /// Its place among the description's media lines, which an answer keeps (RFC 3264, 6).
    int index() const { return index_; }

private:
    media_line(const sdp_message_t& sdp, int index);

    friend std::optional<media_line> sdp_voice_line(const sdp_message_t& sdp,
                                                    const osip_rfc3264& ours);
    friend std::optional<media_line> sdp_fax_line(const sdp_message_t& sdp);
    friend std::optional<media_line> sdp_own_line(const sdp_message_t& ours);
    friend std::optional<media_line> sdp_line_at(const sdp_message_t& sdp, int index);

    const sdp_message_t* sdp_;
    const sdp_media_t* media_;
    int index_;
};

/// The first open line in plain RTP that shares a voice codec with ours. Telephone events alone
/// carry no voice.
std::optional<media_line> sdp_voice_line(const sdp_message_t& sdp, const osip_rfc3264& ours);

/// The first open image line.
std::optional<media_line> sdp_fax_line(const sdp_message_t& sdp);

/// The line that one of our own descriptions opens; each opens one.
std::optional<media_line> sdp_own_line(const sdp_message_t& ours);

/// The line at the place where one of the choices above found it, if the description has one there.
std::optional<media_line> sdp_line_at(const sdp_message_t& sdp, int index);

/// The line's address, else the session's; empty when there is none.
std::string_view sdp_address(const media_line& line);

std::optional<std::uint16_t> sdp_port(const media_line& line);

/// The port of a media line that can carry media: a decimal number from 1 to 65535. Port 0 closes
/// the line (RFC 3264, 5.1), and any other text names no port at all.
std::optional<std::uint16_t> sdp_open_port(const sdp_media_t& media);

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
media_direction sdp_media_direction(const media_line& line);

/// Whether the end holds the call on this line: it takes no media, or has them sent nowhere.
bool sdp_is_hold(const media_line& line);

/// The line's packet time in milliseconds, or 0.
int sdp_get_ptime(const media_line& line);

/// The payload type of telephone events on one media line of our own.
std::optional<std::uint8_t> get_sdp_payload_type(const sdp_media_t& media);

/// The peer's payload type of telephone events at the clock rate of the voice codec (RFC 4733,
/// 2.1). A peer may offer them at several.
std::optional<std::uint8_t> get_sdp_payload_type(const media_line& line, std::uint32_t clock_rate);

/// The type of the line's key, if it has one.
std::optional<std::string_view> sdp_key_type(const media_line& line);

/// The line's first audio codec that the gateway knows too, with the packet size that the ptime
/// asks for.
std::optional<media_fmt> get_voice_fmt_from_sdp(const media_line& line);

/// The fax parameters of an image line, in the places where the gateway expects them.
media_fmt get_t38_fmt_from_sdp(const media_line& line);

} // namespace pvx::dolcan
