// DNS queries for IPv4 addresses and their answers, built and read by c-ares.
#pragma once

#include "common/socket.h"

namespace pvx::dolcan {

struct dns_answer {
    std::uint16_t id;
    std::vector<std::string> names; // the host's own and its aliases
    ipv4_address address;           // the first of the answer
};

/// Nothing for a name that DNS cannot carry.
std::optional<bytes> dns_make_query(std::string_view name, std::uint16_t id);

/// Nothing for a datagram that gives no address.
std::optional<dns_answer> dns_parse_answer(byte_view datagram);

bool dns_answer_names(const dns_answer& answer, std::string_view name);

} // namespace pvx::dolcan
