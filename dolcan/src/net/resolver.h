// The name resolver: a cache fed by the hosts file and by answers, look-ups that run beside the
// main loop, and a blocking one. An answer counts only when it comes from a configured server and
// carries the random id of a query that is still open. An answer that the name has no address ends
// a look-up as one with an address does, and so does the failure of every server.
#pragma once

#include "kernel/ksock.h"
#include "kernel/ktimer.h"

#include <bitset>

namespace pvx::dolcan {

constexpr auto lookup_timeout = 60s;
constexpr auto lookup_lifetime = 1h;
constexpr auto failure_lifetime = 5min; // of an answer that the name has no address

constexpr std::size_t max_name_servers = 10;

// A stranger chooses the names in the messages that we answer, so beyond these the oldest goes.
constexpr std::size_t max_waiting_lookups = 64;
constexpr std::size_t max_learned_names = 128;

struct lookup_item {
    std::string name;
    std::optional<ipv4_address> address; // none: the name has none
    instant expiry = instant::max();
};

struct wait_item {
    std::string name;
    std::uint16_t query_id;
    instant deadline;
    name_service::completion done;
    std::bitset<max_name_servers> failed_servers; // by their place in the list
};

/// Registers its socket and arms its timer itself; the list and the queue must outlive it.
struct resolver final : obj_header, name_service, timer_owner {
    static constexpr std::string_view type_name = "resolver";

    resolver(obj_header& owner, ksock_list& socket_list, ktimer& timer_queue);
    ~resolver();

    std::optional<ipv4_address> lookup(std::string_view host) override;
    void go(std::string_view host, completion done) override;

    ksock_list& sockets;
    ktimer& timers;
    unique_fd socket;
    std::vector<ipv4_endpoint> name_servers;
    std::vector<lookup_item> hosts;
    std::vector<lookup_item> cache; // the oldest first
    klist<wait_item> wait_list;     // the oldest first
};

/// Reads the name servers and the hosts file, and opens the socket.
bool resolver_start(resolver& dns, std::string_view config_path, std::string_view hosts_path);

/// The address of a name that is known without asking.
std::optional<ipv4_address> resolver_lookup(const resolver& dns, std::string_view name);

/// Whether a recent answer has said that the name has no address.
bool resolver_knows_no_address(const resolver& dns, std::string_view name);

/// Asks every name server once, unless the name is known to have no address or DNS cannot carry
/// it. The completion is called exactly once, never by this very call: with the answer, or without
/// one after the time-out or when newer look-ups crowd it out.
void resolver_go(resolver& dns, std::string_view name, name_service::completion done,
                 seconds timeout = lookup_timeout);

/// Asks and blocks the process until the answer is in, or the time is up. It asks even for a name
/// that is known to have no address: it serves the names of the phone's own settings.
std::optional<ipv4_address> resolver_instant_go(resolver& dns, std::string_view name,
                                                seconds timeout);

/// The address of a dotted text or a known name at once, and of any other name by asking.
std::optional<ipv4_address> resolver_resolve(resolver& dns, std::string_view host,
                                             seconds timeout = 10s);

/// "a.b.c.d[:port]", with port 5060 when none is given.
std::optional<ipv4_endpoint> parse_sockaddr_in(std::string_view text);

} // namespace pvx::dolcan
