// The address of a host that a page or a redirect names.
#pragma once

#include "common/socket.h"

namespace pvx::ui {

/// A dotted address as it stands; a name through the system's resolver, which blocks.
std::optional<ipv4_address> look_up_host(std::string_view host);

} // namespace pvx::ui
