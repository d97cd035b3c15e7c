// The Binding Requests by which the phone asks for its public address. Whoever could answer them
// could redirect our calls, so an answer must carry the id of a recent request.
#pragma once

#include "net/stun.h"

namespace pvx::dolcan {

constexpr auto stun_answer_timeout = 30s;

struct stun_binding {
    struct request {
        stun_id id;
        instant deadline;
    };

    std::vector<request> open_requests;
};

/// A new request, ready to be sent.
bytes stun_binding_request(stun_binding& binding);

/// Whether the datagram begins as a Binding Response does, which no SIP message can.
bool is_stun_response(byte_view datagram);

/// The public address, when the datagram answers an open request; that request is then closed.
std::optional<ipv4_endpoint> stun_binding_answer(stun_binding& binding, byte_view datagram);

} // namespace pvx::dolcan
