// The voice of a call runs in the media gateway. This turns the call's session descriptions into
// the gateway's commands. Everything fails, harmlessly, for a call that has no gateway session.
#pragma once

#include "common/socket.h"

namespace pvx::dolcan {

struct call;
struct phone;

/// Which of the call's two descriptions chooses the codec.
enum class sdp_side { remote, local };

enum class channel_start { on, keep_off };

/// Which end of the fax we are; the gateway takes it as its option word. In a voice call it is the
/// called end that hears the fax tone and offers to switch.
enum class t38_role { called = 0, calling = 1 };

/// A new session and channel, which give the call its local RTP address.
bool phone_open_media(phone& ph, call& c);

/// The same for an incoming call, whose channel is to lie on this address of the phone.
bool call_open_media(call& c, const ipv4_endpoint& local_address);

/// Sets the channel from the peer's answer, with both ends' addresses. It is not switched on.
bool phone_set_channel_info(phone& ph, call& c);

/// Sets the channel's codec and the peer's address, and switches it on unless told otherwise.
bool phone_init_media(phone& ph, call& c, sdp_side side, channel_start start = channel_start::on);

/// Tells the channel the peer's payload type of telephone events at the voice codec's clock rate.
bool phone_set_rfc2833_channel_info(phone& ph, call& c, std::uint32_t clock_rate);

/// The same two for fax. Both clear the call's `t38` mark.
bool phone_set_t38_channel_info(phone& ph, call& c, t38_role role);
bool phone_init_t38_media(phone& ph, call& c, sdp_side side, t38_role role);

/// Starts voice or fax, whichever our answer to the peer's offer has promised.
bool phone_start_answered_media(phone& ph, call& c);

/// Replaces the call's voice session by a running fax session. A failure leaves the call without a
/// channel, and without a session too when not even that could be opened.
bool phone_switch_to_t38(phone& ph, call& c, t38_role role);

bool phone_enable_media(phone& ph, call& c);
bool phone_disable_media(phone& ph, call& c);
bool phone_enable_media_conf(phone& ph, call& c);

/// Switches the channel as the call's place asks: on while the user talks on it, mixing while it is
/// in the conference, and off otherwise.
bool phone_restore_media(phone& ph, call& c);

bool phone_close_channel(phone& ph, call& c);

/// Closes the session ahead of the call's end, which would close it anyway.
void phone_close_media(phone& ph, call& c);

} // namespace pvx::dolcan
