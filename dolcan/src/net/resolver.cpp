#include "net/resolver.h"

#include "common/files.h"
#include "common/random.h"
#include "kernel/log.h"
#include "net/dns.h"

#include <cstdlib>

namespace pvx::dolcan {
namespace {

constexpr std::uint16_t dns_port = 53;
constexpr std::uint16_t default_link_port = 5060;
constexpr std::size_t max_line_length = 98; // without its line end

// Our queries allow a server no more than 512 bytes.
using answer_buffer = std::array<std::uint8_t, 4096>;

void read_name_servers(resolver& dns, std::string_view config)
{
    for (const std::string_view line : split(config, '\n')) {
        if (dns.name_servers.size() == max_name_servers)
            return;
        log_info("line = %s", line);
        if (line.size() > max_line_length) {
            log_info("the config line is too long!");
            continue;
        }
        const auto fields = words(line);
        if (fields.size() < 2)
            continue;
        log_info("%s:%s", fields[0], fields[1]);
        const auto address = parse_ipv4(fields[1]);
        if (iequals(fields[0], "nameserver") && address && *address != ipv4_any)
            dns.name_servers.push_back({*address, dns_port});
    }
}

void read_hosts(resolver& dns, std::string_view hosts)
{
    for (const std::string_view line : split(hosts, '\n')) {
        const auto fields = words(line);
        if (line.starts_with('#') || fields.size() < 2)
            continue;
        if (line.size() > max_line_length)
            log_info("hosts file line too long!");
        else if (const auto address = parse_ipv4(fields[0]))
            dns.hosts.push_back({std::string(fields[1]), *address});
    }
}

/// Keeps an address, or the news that the name has none.
std::optional<ipv4_address> remember(resolver& dns, std::string_view name,
                                     std::optional<ipv4_address> address)
{
    std::erase_if(dns.cache, [&](const lookup_item& item) { return iequals(item.name, name); });
    if (dns.cache.size() == max_learned_names)
        dns.cache.erase(dns.cache.begin());
    const auto lifetime = address ? duration(lookup_lifetime) : duration(failure_lifetime);
    dns.cache.push_back({std::string(name), address, monotonic_now() + lifetime});
    return address;
}

const lookup_item* find_known(const resolver& dns, std::string_view name)
{
    for (const auto* known : {&dns.hosts, &dns.cache}) {
        for (const lookup_item& item : *known) {
            if (iequals(item.name, name) && monotonic_now() < item.expiry)
                return &item;
        }
    }
    return nullptr;
}

std::uint16_t new_query_id()
{
    return static_cast<std::uint16_t>(random_u32());
}

struct server_answer {
    dns_answer answer;
    std::size_t server; // its place in the list
};

/// The next datagram, if it is an answer from one of our name servers.
std::optional<server_answer> receive_answer(const resolver& dns, int fd)
{
    answer_buffer buffer;
    socket_address source;
    const auto datagram = receive_from(fd, buffer, &source);
    if (!datagram) {
        log_info("recv error:%m");
        return std::nullopt;
    }
    if (datagram->empty())
        log_info("recv 0 byte!");
    const auto server =
        std::ranges::find(dns.name_servers, source.ipv4().value_or(ipv4_endpoint{}));
    if (server == dns.name_servers.end())
        return std::nullopt;
    auto answer = dns_parse_answer(*datagram);
    if (!answer)
        return std::nullopt;
    return server_answer{std::move(*answer),
                         static_cast<std::size_t>(server - dns.name_servers.begin())};
}

enum class verdict { open, found, no_address };

/// Whether an answer to the query of a look-up ends it. A server that fails leaves it to the
/// others.
verdict weigh(const resolver& dns, const server_answer& heard,
              std::bitset<max_name_servers>& failed_servers)
{
    switch (heard.answer.outcome) {
    case dns_outcome::address:
        return verdict::found;
    case dns_outcome::no_address:
        return verdict::no_address;
    case dns_outcome::server_failure:
        failed_servers.set(heard.server);
        break;
    }
    return failed_servers.count() == dns.name_servers.size() ? verdict::no_address : verdict::open;
}

/// What an answer that ends a look-up teaches.
std::optional<ipv4_address> learn(resolver& dns, std::string_view name, verdict outcome,
                                  const dns_answer& answer)
{
    return remember(dns, name,
                    outcome == verdict::found ? std::optional(answer.address) : std::nullopt);
}

timer_result resolver_run(resolver& dns);

/// The timer runs only while somebody waits, and stands at the earliest deadline.
void arm_deadline(resolver& dns)
{
    ktimer_reset(dns.timers, resolver_run, dns);
    if (dns.wait_list.empty())
        return;
    const wait_item& first = *std::ranges::min_element(dns.wait_list, {}, &wait_item::deadline);
    const auto rest = std::chrono::ceil<milliseconds>(first.deadline - monotonic_now());
    ktimer_set(dns.timers, std::max(rest, 0ms), resolver_run, dns);
}

/// Ends the look-ups that match. All have left the list before a completion can start another.
template <class Matches>
void complete(resolver& dns, Matches matches, std::optional<ipv4_address> address)
{
    klist<wait_item> ended;
    while (auto item = klist_remove_get(dns.wait_list, matches))
        klist_push_back(ended, std::move(item));
    arm_deadline(dns);
    for (const wait_item& item : ended)
        item.done(address);
}

timer_result resolver_run(resolver& dns)
{
    const instant now = monotonic_now();
    complete(
        dns, [now](const wait_item& item) { return item.deadline <= now; }, std::nullopt);
    return timer_result::done;
}

void resolv_send(ksock& socket)
{
    const auto query = klist_pop(socket.send_queue);
    if (query && send_to(socket.fd, query->data, query->destination) < 0)
        log_info("send error:%m");
}

void resolv_recv(resolver& dns)
{
    const auto heard = receive_answer(dns, dns.socket.get());
    if (!heard)
        return;
    wait_item* asked = klist_search(dns.wait_list, [&](const wait_item& item) {
        return item.query_id == heard->answer.id && dns_answer_names(heard->answer, item.name);
    });
    if (!asked)
        return;
    const verdict outcome = weigh(dns, *heard, asked->failed_servers);
    if (outcome == verdict::open)
        return;
    // Only the name that was asked for: whoever owns it can make any other name its alias.
    const auto same_name = [name = asked->name](const wait_item& item) {
        return iequals(item.name, name);
    };
    complete(dns, same_name, learn(dns, asked->name, outcome, heard->answer));
}

} // namespace

resolver::resolver(obj_header& owner, ksock_list& socket_list, ktimer& timer_queue)
    : obj_header(type_name, &owner), sockets(socket_list), timers(timer_queue)
{
}

resolver::~resolver()
{
    ksock_unregister(sockets, socket.get());
}

std::optional<ipv4_address> resolver::lookup(std::string_view host)
{
    return resolver_lookup(*this, host);
}

void resolver::go(std::string_view host, completion done)
{
    resolver_go(*this, host, std::move(done));
}

bool resolver_start(resolver& dns, std::string_view config_path, std::string_view hosts_path)
{
    const auto config = read_file(config_path);
    if (!config) {
        log_info("open config file error:%m");
        return false;
    }
    read_name_servers(dns, *config);

    const auto hosts = read_file(hosts_path);
    if (!hosts) {
        log_info("open hosts file error:%m");
        return false;
    }
    read_hosts(dns, *hosts);

    dns.socket = open_socket(AF_INET, SOCK_DGRAM);
    if (!dns.socket) {
        log_info("create resolver socket error!");
        return false;
    }
    ksock_register(dns.sockets, dns.socket.get(),
                   {.send = resolv_send, .receive = [&dns](ksock&) { resolv_recv(dns); }},
                   send_mode::at_once);
    return true;
}

std::optional<ipv4_address> resolver_lookup(const resolver& dns, std::string_view name)
{
    const lookup_item* known = find_known(dns, name);
    return known ? known->address : std::nullopt;
}

bool resolver_knows_no_address(const resolver& dns, std::string_view name)
{
    const lookup_item* known = find_known(dns, name);
    return known && !known->address;
}

void resolver_go(resolver& dns, std::string_view name, name_service::completion done,
                 seconds timeout)
{
    const auto crowded_out =
        dns.wait_list.size() == max_waiting_lookups ? klist_pop(dns.wait_list) : nullptr;

    const std::uint16_t id = new_query_id();
    const auto query =
        resolver_knows_no_address(dns, name) ? std::nullopt : dns_make_query(name, id);
    // A name that cannot be asked for, or is known to have no address, fails at the next turn.
    const instant now = monotonic_now();
    wait_item item{std::string(name), id, query ? now + timeout : now, std::move(done)};
    if (query) {
        for (const ipv4_endpoint& server : dns.name_servers)
            ksock_sendto(dns.sockets, dns.socket.get(), *query, server);
    }
    klist_push_back(dns.wait_list, std::make_unique<wait_item>(std::move(item)));
    arm_deadline(dns);

    if (crowded_out)
        crowded_out->done(std::nullopt);
}

std::optional<ipv4_address> resolver_instant_go(resolver& dns, std::string_view name,
                                                seconds timeout)
{
    const instant deadline = monotonic_now() + timeout;
    const unique_fd socket = open_socket(AF_INET, SOCK_DGRAM);
    if (!socket) {
        log_info("socket create error:%m");
        std::exit(-1);
    }

    const std::uint16_t id = new_query_id();
    const auto query = dns_make_query(name, id);
    if (!query)
        return std::nullopt;
    for (const ipv4_endpoint& server : dns.name_servers)
        send_to(socket.get(), *query, server);

    // The clock is read each time, or a stream of wrong answers would hold us for ever.
    std::bitset<max_name_servers> failed_servers;
    while (monotonic_now() < deadline && wait_ready(socket.get(), POLLIN, deadline)) {
        const auto heard = receive_answer(dns, socket.get());
        if (!heard || heard->answer.id != id || !dns_answer_names(heard->answer, name))
            continue;
        if (const verdict outcome = weigh(dns, *heard, failed_servers); outcome != verdict::open)
            return learn(dns, name, outcome, heard->answer);
    }
    if (monotonic_now() < deadline)
        log_info("poll error:%m");
    else
        log_info("resolve timeout");
    return std::nullopt;
}

std::optional<ipv4_address> resolver_resolve(resolver& dns, std::string_view host, seconds timeout)
{
    if (const auto dotted = parse_ipv4(host))
        return dotted;
    if (const auto known = resolver_lookup(dns, host))
        return known;
    return resolver_instant_go(dns, host, timeout);
}

std::optional<ipv4_endpoint> parse_sockaddr_in(std::string_view text)
{
    const auto [host, port] = split_host_port(text, default_link_port);
    const auto address = parse_ipv4(host);
    if (!address)
        return std::nullopt;
    return ipv4_endpoint{*address, port};
}

} // namespace pvx::dolcan
