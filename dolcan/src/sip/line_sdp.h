// What a line says about its voice path in SDP: its codec list, and the offers and answers made
// from that list and a call's gateway channel. A builder gives null when the call has no channel.
#pragma once

#include "model/call.h"
#include "sip/sdp_readers.h"

namespace pvx::dolcan {

struct alias;
struct line;

/// Rebuilds the line's codec list from what its gateway reported.
void line_media_init(line& ln);

/// Builds the account's own codec list from its configured preference.
void alias_media_init(alias& account);

/// The offer of a call that the user places.
sdp_ptr line_create_sdp(call& c);

/// Any other voice offer: the same, but it does not propose the fast cipher.
sdp_ptr line_create_sdp_with_call(call& c);

/// The voice answer to the offer that the line is of; null when it shares no codec with us. Like
/// every answer of ours, it has a line for each of the offer's, and all but the one taken refused.
/// The offer's packet time, if it names one, becomes the call's.
sdp_ptr line_create_local_sdp(call& c, const media_line& offered);

/// The peer's media line that carries the call's voice: the first open one, in the one profile that
/// we speak, that shares a voice codec with us.
std::optional<media_line> call_voice_line(const call& c, const sdp_message_t& sdp);

/// Chooses, once for each description of the peer's, the line that carries the call's media: the
/// first open image line when the call's line takes fax, else the voice line. An answer of ours
/// takes that line of an offer and refuses the others, and all that the phone reads of the peer's
/// media it reads of that line.
std::optional<media_choice> call_choose_line(const call& c, const sdp_message_t& sdp);

/// Keeps the peer's latest description together with the choice made of it.
void call_keep_remote_sdp(call& c, sdp_ptr sdp, std::optional<media_choice> taken);

/// The line of the kept description that carries the call's media; with a kind, only if it
/// carries that.
std::optional<media_line> call_remote_line(const call& c);
std::optional<media_line> call_remote_line(const call& c, media_kind kind);

/// Whether the peer's kept description holds the call, on the line that carries its media.
bool call_sdp_holds(const call& c);

/// The answer to an offer, on the line chosen of it: fax on an image line, which sets the call's
/// `t38` mark, else voice. Null without a line to take.
sdp_ptr call_create_local_sdp(call& c, const sdp_message_t& offer,
                              const std::optional<media_choice>& taken);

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

} // namespace pvx::dolcan
