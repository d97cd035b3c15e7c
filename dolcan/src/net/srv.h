// The blocking look-up of a domain's SIP servers by their SRV records (RFC 2782), through c-ares.
// The targets' addresses come from the same answer; weights are not used.
#pragma once

#include "net/resolver.h"

namespace pvx::dolcan {

constexpr std::size_t max_srv_records = 16;

struct srv_record {
    std::string target;
    std::uint16_t port = 0;
    std::uint16_t priority = 0;
    std::optional<ipv4_address> address; // missing when the answer had no A record for the target
};

/// By rising priority; equal ones stay in the order of the answer.
using srv_table = std::vector<srv_record>;

/// Nothing for a damaged answer.
std::optional<srv_table> srv_parse_answer(byte_view answer);

/// Asks the servers of /etc/resolv.conf for "service.name"; empty when that fails.
srv_table getsrvaddress(std::string_view name, std::string_view service);

/// The first and the second record; nothing when it is missing or has no address.
std::optional<ipv4_endpoint> get_primary_server(const srv_table& table);
std::optional<ipv4_endpoint> get_secondary_server(const srv_table& table);

/// The domain's preferred server for SIP over UDP.
std::optional<ipv4_endpoint> getsrvadr(std::string_view domain);

/// Whether the text is four groups of one to three digits with dots between them.
bool is_ip(std::string_view text);

/// The address of a dotted text or a host name, blocking.
std::optional<ipv4_address> getaddress(resolver& dns, std::string_view name);

} // namespace pvx::dolcan
