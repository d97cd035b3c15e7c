// Which traffic cipher acts on a SIP datagram. Only one does, the first that is switched on, and
// the order for sending is not that for receiving.
#pragma once

#include "model/phone.h"

namespace pvx::dolcan {

/// The datagram as it goes on the wire. One that the cipher cannot frame goes in the clear.
bytes traffic_encrypt(const phone& ph, bytes datagram);

/// The datagram that a received one carries; nothing when it is to be dropped. What is no frame of
/// a framed cipher comes back as it is, for the SIP parser to take or refuse.
std::optional<bytes> traffic_decrypt(const phone& ph, bytes received);

} // namespace pvx::dolcan
