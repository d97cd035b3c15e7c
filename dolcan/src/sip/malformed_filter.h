// Requests that are not written as RFC 3261 has them. They are refused before the stack sees them,
// and without a transaction: a copy of one gets the same answer, and nothing of it stays behind.
#pragma once

#include "sipstack/handles.h"

#include <optional>
#include <string_view>

namespace pvx::dolcan {

struct phone;

/// 505 for another version of SIP; 400 for a request without one of the headers that every request
/// has, or whose CSeq or Content-Length cannot be right. Nothing for one that can be read.
std::optional<int> request_fault(std::string_view datagram, const osip_message_t& request);

/// True when the message is a malformed request, which goes no further. It is answered, unless it
/// is an ACK or has no Via to answer to.
bool transport_malformed_filter(phone& ph, std::string_view datagram, osip_message_t& message);

} // namespace pvx::dolcan
