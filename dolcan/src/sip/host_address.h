// The address of a host that a message needs in dotted form before it can go on.
#pragma once

#include "common/socket.h"

#include <functional>

namespace pvx::dolcan {

struct alias;
struct phone;

/// An unknown name blocks the process for at most 5 s. When it does not resolve, the account's
/// proxy stands in, if there is an account and that address is known. For the phone's own names.
std::optional<ipv4_address> sdp_c_addr_resolver(phone& ph, std::string_view host,
                                                const alias* account = nullptr);

/// The address of a host, or the proxy's in its place as above, once it is known.
using host_found = std::function<void(std::optional<ipv4_address>)>;

struct host_lookup {
    std::optional<ipv4_address> address;
    bool pending = false; // the name is being asked for, and `later` will have the outcome
};

/// The same for a host that a received message names, which must never hold the loop. A dotted
/// address, a known name or a name known to have none is answered at once. Any other name is
/// asked for beside the loop, which calls `later` with the outcome.
host_lookup sdp_c_addr_find(phone& ph, std::string_view host, const alias* account,
                            host_found later);

} // namespace pvx::dolcan
