// What a line says about its voice path in SDP: its codec list, and the offers and answers made
// from that list and a call's gateway channel. A builder gives null when the call has no channel.
#pragma once

#include "sip/sdp_readers.h"

namespace pvx::dolcan {

struct alias;
struct call;
struct line;

/// Rebuilds the line's codec list from what its gateway reported.
void line_media_init(line& ln);

/// Builds the account's own codec list from its configured preference.
void alias_media_init(alias& account);

/// The offer of a call that the user places.
sdp_ptr line_create_sdp(call& c);

/// Any other voice offer: the same, but it does not propose the fast cipher.
sdp_ptr line_create_sdp_with_call(call& c);

/// The voice answer to an offer; null when no open line of the offer shares a codec with us. Like
/// every answer of ours, it has a line for each of the offer's, and all but the one taken refused.
/// The offer's packet time, if it names one, becomes the call's.
sdp_ptr line_create_local_sdp(call& c, const sdp_message_t& offer);

/// The peer's media line that carries the call's voice: the first open one, in the one profile that
/// we speak, that shares a voice codec with us. An answer of ours takes that line of an offer and
/// refuses the others, and all that the phone reads of the peer's voice it reads of that line.
std::optional<media_line> call_voice_line(const call& c, const sdp_message_t& sdp);

/// The same, or the fax line while the call changes to fax.
std::optional<media_line> call_media_line(const call& c, const sdp_message_t& sdp);

/// Whether the peer's description holds the call, on the line that carries its media.
bool call_sdp_holds(const call& c, const sdp_message_t& sdp);

/// The answer to an offer: fax when is_t38 says so, else voice. Fax takes the offer's first open
/// image line, and sets the call's `t38` mark.
sdp_ptr call_create_local_sdp(call& c, const sdp_message_t& offer);

/// The status that refuses an INVITE for which no description could be made: 488 when its offer
/// asks for what the phone cannot take, and 500 when the phone lacks its own part, a gateway
/// channel or any codec. Never a 6xx: a forking proxy would end the call at its other phones too
/// (RFC 3261, 16.7).
int call_sdp_refusal(const call& c, const sdp_message_t* offer);

/// The fax offer. It sets the call's `t38` mark.
sdp_ptr call_create_t38_sdp(call& c);

/// The offer that holds a call, made from the description last sent.
sdp_ptr line_create_hold_sdp(sdp_message_t& last_sent);

/// Opens the description's media both ways again, whatever an answer of ours has said, so that it
/// can be offered to take the call back.
void line_resume_sdp(sdp_message_t& sdp);

/// The text of a description that goes out on the call. It keeps the origin of the call's first,
/// and its version goes up by one when it differs from the one sent last (RFC 3264, 8).
std::optional<std::string> call_sdp_text(call& c, sdp_message_t& sdp);

/// Whether the description is about fax and the line allows that.
bool is_t38(const line& ln, const sdp_message_t& sdp);

} // namespace pvx::dolcan
