#include "net/dns.h"

#include "common/text.h"

#include <algorithm>
#include <ares.h>
#include <arpa/nameser.h>
#include <memory>
#include <netdb.h>

namespace pvx::dolcan {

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
    hostent* host = nullptr;
    const int status = ares_parse_a_reply(datagram.data(), static_cast<int>(datagram.size()), &host,
                                          nullptr, nullptr);
    const std::unique_ptr<hostent, decltype(&ares_free_hostent)> owner(host, ares_free_hostent);
    // An answer that holds only an alias parses too.
    if (status != ARES_SUCCESS || !host || !host->h_addr_list || !host->h_addr_list[0])
        return std::nullopt;

    dns_answer answer{byte_reader(datagram).be16(), {std::string(text_of(host->h_name))}};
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
