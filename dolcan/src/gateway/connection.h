// A stream connection to the media gateway: its address forms, its frames, and the exchange of one
// request for one reply, which blocks the loop and is therefore bounded in time.
#pragma once

#include "gateway/mgproto.h"

namespace pvx::dolcan {

constexpr std::uint16_t default_mg_port = 6221;

/// How long the gateway may take to accept a connection, and to answer a request.
constexpr auto mg_reply_timeout = 2s;

/// "unix:PATH", "tcp:A.B.C.D[:PORT]", or either without its prefix; a bare path needs a '/'.
std::optional<socket_address> mgcli_parse_address(std::string_view text);

unique_fd mgcli_connect(std::string_view address);

bool mgcli_send_packet(int connection, byte_view payload, instant deadline);
std::optional<bytes> mgcli_recv_packet(int connection, instant deadline);

/// The body of the answer; nothing when the gateway refuses or fails. A connection that fails is
/// closed, because a late reply would pass for that of the next request.
std::optional<bytes> mgcli_request(unique_fd& connection, mg_request type, byte_view body = {});

} // namespace pvx::dolcan
