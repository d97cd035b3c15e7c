// What a call learns about its peer from the headers of an INVITE or of its answer.
#pragma once

#include "model/call.h"

namespace pvx::dolcan {

void get_remote_party_id(const osip_message_t& invite, call& c);

/// Without the header the call keeps what it knew.
void get_p_asserted_identity(const osip_message_t& invite, call& c);

/// A peer that accepts a second type of body takes digits beside the voice.
void get_remote_party_outband_dtmf_type(const osip_message_t& message, call& c);

void get_vos_key(const osip_message_t& invite, call& c);

/// The ring pattern that Alert-Info asks for; 1 is the ordinary ring.
int get_ring_type(const osip_message_t& invite);

} // namespace pvx::dolcan
