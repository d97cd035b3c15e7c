// The address of a host that a message needs in dotted form before it can go on.
#pragma once

#include "common/socket.h"

namespace pvx::dolcan {

struct alias;
struct phone;

/// An unknown name blocks the process for at most 5 s. When it does not resolve, the account's
/// proxy stands in, if there is an account and that address is known.
std::optional<ipv4_address> sdp_c_addr_resolver(phone& ph, std::string_view host,
                                                const alias* account = nullptr);

} // namespace pvx::dolcan
