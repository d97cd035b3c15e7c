// Messages kept around the answer to an INVITE, where RFC 3261 leaves reliability to the user
// agent.
#pragma once

#include "common/socket.h"
#include "kernel/ktimer.h"

namespace pvx::dolcan {

/// What an INVITE, its answers, its ACK and its CANCEL have in common.
struct invite_key {
    std::string call_id;
    std::string from_tag;
    int cseq = 0;

    bool operator==(const invite_key&) const = default;
};

struct kept_message : obj_header, timer_owner {
    using obj_header::obj_header;

    invite_key invite;
    std::string to_tag;
    std::string text;
    host_port destination;
};

/// A 180 or 2xx answer that is repeated until it is overtaken, acknowledged or too old.
struct resend_msg : kept_message {
    explicit resend_msg(obj_header& owner) : kept_message("resend_msg", &owner) {}

    int status = 0;
    instant deadline;
};

/// An answered INVITE, whose copies are dropped, or our ACK, which answers each copy of a 2xx.
struct rerecv_msg : kept_message {
    explicit rerecv_msg(obj_header& owner) : kept_message("rerecv_msg", &owner) {}

    bool is_ack = false;
    std::string branch; // of an INVITE's top Via, which a CANCEL of that INVITE repeats
};

} // namespace pvx::dolcan
