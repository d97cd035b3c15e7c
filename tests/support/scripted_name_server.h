// A name server for tests, written from the wire format: it answers A queries with an address, says
// that the name does not exist, or keeps silent. It never waits: call serve() from a loop.
#pragma once

#include "common/format.h"
#include "tests/support/hex.h"
#include "tests/support/scripted_udp.h"

namespace pvx::test {

enum class dns_rcode : std::uint8_t { servfail = 2, nxdomain = 3, refused = 5 };

/// A record of the name that was asked for (c00c points at it) with this address.
inline std::string dns_a_record(ipv4_address address)
{
    return format("c00c 0001 0001 00000e10 0004 %08x", address.value);
}

/// The query turned into its answer, with these records in hexadecimal.
inline bytes dns_answer_to(bytes query, std::initializer_list<std::string> records)
{
    query[2] |= 0x80;
    query[7] = static_cast<std::uint8_t>(records.size());
    for (const std::string& record : records)
        std::ranges::copy(from_hex(record), std::back_inserter(query));
    return query;
}

/// An answer that carries no record, with this response code.
inline bytes dns_refusal_of(bytes query, dns_rcode code)
{
    bytes answer = dns_answer_to(std::move(query), {});
    answer[3] = static_cast<std::uint8_t>((answer[3] & 0xF0) | static_cast<std::uint8_t>(code));
    return answer;
}

class scripted_name_server {
public:
    enum class manner {
        answers,  // with `address`, once the test releases the queries
        nxdomain, // at once
        silent,
    };

    ipv4_endpoint address() const { return socket_.address(); }

    void serve()
    {
        while (auto query = socket_.receive()) {
            ++queries;
            if (way == manner::nxdomain)
                socket_.reply(dns_refusal_of(std::move(*query), dns_rcode::nxdomain));
            else if (way == manner::answers)
                held_.emplace_back(std::move(*query), socket_.last_sender);
        }
    }

    /// Answers every query so far.
    void release()
    {
        serve();
        for (auto& [query, sender] : std::exchange(held_, {}))
            socket_.send(dns_answer_to(std::move(query), {dns_a_record(answer)}), sender);
    }

    manner way = manner::answers;
    ipv4_address answer{0xC0000263}; // 192.0.2.99
    int queries = 0;

private:
    scripted_udp socket_;
    std::vector<std::pair<bytes, ipv4_endpoint>> held_;
};

} // namespace pvx::test
