// DNS queries for IPv4 addresses and their answers, built and read by c-ares.
#pragma once

#include "common/socket.h"

namespace pvx::dolcan {

/// What an answer says of the name that it was asked.
enum class dns_outcome {
    address,        // here it is
    no_address,     // the name does not exist, or has no A record
    server_failure, // this server cannot tell
};

struct dns_answer {
    std::uint16_t id;
    std::vector<std::string> names; // the host's own and its aliases, or the name asked
    dns_outcome outcome = dns_outcome::address;
    ipv4_address address; // the first of the answer
};

/// Nothing for a name that DNS cannot carry.
std::optional<bytes> dns_make_query(std::string_view name, std::uint16_t id);

/// Nothing for a datagram that is no answer, or that no server would send.
std::optional<dns_answer> dns_parse_answer(byte_view datagram);

bool dns_answer_names(const dns_answer& answer, std::string_view name);

} // namespace pvx::dolcan
