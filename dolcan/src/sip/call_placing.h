// From a dialled or referred text to the INVITE that places a call. phone_invite is built on this.
#pragma once

#include "model/phone.h"

namespace pvx::dolcan {

/// Reads a number or an address. A bare number becomes a user at the given host. Null when the text
/// is neither.
address_ptr parse_destination(std::string_view text, std::string_view default_host);

/// The number that a leading "#" and digit choose, which are removed from the text.
std::optional<int> take_selection_prefix(std::string& number);

/// Opens the call's media and sends its INVITE. A call that has tried before starts afresh, on the
/// same account.
bool call_place(phone& ph, call& c, const osip_to_t& destination);

/// Starts the transaction of an INVITE or re-INVITE, and notes it in the call and its account.
bool call_send_invite(phone& ph, call& c, message_ptr invite);

} // namespace pvx::dolcan
