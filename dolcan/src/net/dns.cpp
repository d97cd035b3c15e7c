#include "net/dns.h"

#include "common/text.h"

#include <algorithm>
#include <ares.h>
#include <arpa/nameser.h>
#include <memory>
#include <netdb.h>

namespace pvx::dolcan {
namespace {

constexpr std::uint16_t response_flag = 0x8000;
constexpr std::uint16_t rcode_mask = 0x000F;

/// The name in the question of an answer, which a negative answer matches by.
std::optional<std::string> asked_name(byte_view datagram)
{
    byte_reader header(datagram);
    header.skip(2 * sizeof(std::uint16_t));
    const std::uint16_t questions = header.be16();
    if (!header.ok() || questions != 1)
        return std::nullopt;
    char* name = nullptr;
    long size = 0;
    const auto* start = datagram.data();
    if (ares_expand_name(start + NS_HFIXEDSZ, start, static_cast<int>(datagram.size()), &name,
                         &size) != ARES_SUCCESS)
        return std::nullopt;
    const std::unique_ptr<char, decltype(&ares_free_string)> owner(name, ares_free_string);
    return std::string(name);
}

std::optional<dns_answer> negative_answer(byte_view datagram, std::uint16_t id, dns_outcome outcome)
{
    auto name = asked_name(datagram);
    if (!name)
        return std::nullopt;
    return dns_answer{id, {std::move(*name)}, outcome};
}

} // namespace

std::optional<bytes> dns_make_query(std::string_view name, std::uint16_t id)
{
    constexpr int recursion_desired = 1;
    unsigned char* query = nullptr;
    int size = 0;
    if (ares_mkquery(std::string(name).c_str(), ns_c_in, ns_t_a, id, recursion_desired, &query,
                     &size) != ARES_SUCCESS)
        return std::nullopt;
    const std::unique_ptr<unsigned char, decltype(&ares_free_string)> owner(query,
                                                                            ares_free_string);
    return bytes(query, query + size);
}

std::optional<dns_answer> dns_parse_answer(byte_view datagram)
{
    byte_reader header(datagram);
    const std::uint16_t id = header.be16();
    const std::uint16_t flags = header.be16();
    if (!header.ok() || !(flags & response_flag))
        return std::nullopt;
    switch (flags & rcode_mask) {
    case ns_r_noerror:
        break;
    case ns_r_nxdomain:
        return negative_answer(datagram, id, dns_outcome::no_address);
    default: // SERVFAIL, REFUSED and the like: another server may know better
        return negative_answer(datagram, id, dns_outcome::server_failure);
    }

    hostent* host = nullptr;
    const int status = ares_parse_a_reply(datagram.data(), static_cast<int>(datagram.size()), &host,
                                          nullptr, nullptr);
    const std::unique_ptr<hostent, decltype(&ares_free_hostent)> owner(host, ares_free_hostent);
    if (status != ARES_SUCCESS && status != ARES_ENODATA)
        return std::nullopt;
    // No A record, though perhaps an alias: the name has no address.
    if (!host || !host->h_addr_list || !host->h_addr_list[0])
        return negative_answer(datagram, id, dns_outcome::no_address);

    dns_answer answer{id, {std::string(text_of(host->h_name))}};
    for (char** alias = host->h_aliases; alias && *alias; ++alias)
        answer.names.emplace_back(*alias);
    answer.address.value = byte_reader(as_bytes({host->h_addr_list[0], NS_INADDRSZ})).be32();
    return answer;
}

bool dns_answer_names(const dns_answer& answer, std::string_view name)
{
    if (name.ends_with('.'))
        name.remove_suffix(1);
    return std::ranges::any_of(answer.names,
                               [&](const std::string& known) { return iequals(known, name); });
}

} // namespace pvx::dolcan
