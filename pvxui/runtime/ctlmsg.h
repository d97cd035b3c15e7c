// Named messages that carry open descriptors from one process to another over a Unix socket.
#pragma once

#include "common/descriptor.h"

#include <vector>

namespace pvx::ui {

struct ctlmsg {
    std::string name; // at most 31 characters
    std::vector<unique_fd> descriptors;
    bytes data;
};

/// The sender keeps its descriptors; the receiver gets copies.
bool send_ctlmsg(int sock, const ctlmsg& message);

/// What exceeds the two limits is dropped. Nothing after a failure or at the end of a stream.
std::optional<ctlmsg> recv_ctlmsg(int sock, std::size_t max_descriptors, std::size_t max_data);

} // namespace pvx::ui
