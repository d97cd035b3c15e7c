// Session descriptions (RFC 4566) to and from text, and the readers and writers of their media
// lines.
#pragma once

#include "sipstack/handles.h"

#include <optional>
#include <vector>

namespace pvx::dolcan {

sdp_ptr sdp_create();
sdp_ptr sdp_clone(sdp_message_t& sdp);

/// Null when the text is no description.
sdp_ptr sdp_parse(std::string_view text);

/// Nothing when a mandatory line is missing.
std::optional<std::string> sdp_to_string(sdp_message_t& sdp);

inline osip_items<sdp_media_t> sdp_medias(const sdp_message_t& sdp)
{
    return osip_items<sdp_media_t>(sdp.m_medias);
}

inline osip_items<sdp_attribute_t> sdp_attributes(const sdp_media_t& media)
{
    return osip_items<sdp_attribute_t>(media.a_attributes);
}

/// Compares the media type ("audio", "image") in any case.
bool sdp_media_is(const sdp_media_t& media, std::string_view type);

std::vector<std::string_view> sdp_payloads(const sdp_media_t& media);

/// One "rtpmap" attribute.
struct rtpmap {
    std::string_view payload;  // "18"
    std::string_view encoding; // "G729/8000"
};

std::vector<rtpmap> sdp_rtpmaps(const sdp_media_t& media);

/// Sets "v=0", the origin with the same id and version, and the session name.
void sdp_set_origin(sdp_message_t& sdp, std::string_view user, std::string_view id,
                    std::string_view address, std::string_view session_name);

/// What the origin says of the session, and the version of this description of it.
struct sdp_origin {
    std::string user;
    std::string id;
    std::string address;
    std::uint64_t version = 0;
};

sdp_origin sdp_get_origin(const sdp_message_t& sdp);
void sdp_set_origin(sdp_message_t& sdp, const sdp_origin& origin);

/// Replaces the connection line of the session.
void sdp_set_connection(sdp_message_t& sdp, std::string_view address);

/// Adds "t=0 0".
void sdp_add_unbounded_time(sdp_message_t& sdp);

sdp_media_t& sdp_add_media(sdp_message_t& sdp, std::string_view type, std::string_view port,
                           std::string_view protocol);
void sdp_add_payload(sdp_media_t& media, std::string_view payload);

/// An empty value makes a property such as "a=sendonly".
void sdp_add_attribute(sdp_media_t& media, std::string_view name, std::string_view value = {});

} // namespace pvx::dolcan
