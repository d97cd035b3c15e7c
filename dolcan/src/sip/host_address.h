// The address of a host that a message needs in dotted form before it can go on. A name is asked
// for beside the main loop, which must never wait for it: a stranger chooses the names in the
// messages that the phone receives.
#pragma once

#include "common/socket.h"

#include <functional>

namespace pvx::dolcan {

struct alias;
struct phone;

/// The address of a host, or what stands in for it, once it is known.
using host_found = std::function<void(std::optional<ipv4_address>)>;

struct host_lookup {
    std::optional<ipv4_address> address;
    bool pending = false; // the name is being asked for, and `later` will have the outcome
};

/// A dotted address, a known name or a name known to have none is answered at once. Any other name
/// is asked for, for at most 5 s, and `later` called from the loop with the outcome. Where the name
/// has no address, the account's proxy stands in, if there is an account and that address is known.
host_lookup sdp_c_addr_find(phone& ph, std::string_view host, const alias* account,
                            host_found later);

} // namespace pvx::dolcan
