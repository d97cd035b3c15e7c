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
constexpr std::size_t max_name_servers = 10;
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

void remember(resolver& dns, std::string_view name, ipv4_address address)
{
    std::erase_if(dns.cache, [&](const lookup_item& item) { return iequals(item.name, name); });
    if (dns.cache.size() == max_learned_names)
        dns.cache.erase(dns.cache.begin());
    dns.cache.push_back({std::string(name), address, monotonic_now() + lookup_lifetime});
}

std::uint16_t new_query_id()
{
    return static_cast<std::uint16_t>(random_u32());
}

/// The next datagram, if it is an answer from one of our name servers.
std::optional<dns_answer> receive_answer(const resolver& dns, int fd)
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
    if (std::ranges::count(dns.name_servers, source.ipv4().value_or(ipv4_endpoint{})) == 0)
        return std::nullopt;
    return dns_parse_answer(*datagram);
}

timer_result resolver_run(resolver& dns);

/// The timer runs only while somebody waits, and stands at the oldest one's deadline.
void arm_deadline(resolver& dns)
{
    ktimer_reset(dns.timers, resolver_run, dns);
    if (const wait_item* oldest = klist_first(dns.wait_list)) {
        const auto rest = std::chrono::ceil<milliseconds>(oldest->deadline - monotonic_now());
        ktimer_set(dns.timers, std::max(rest, 0ms), resolver_run, dns);
    }
}

/// Ends the look-ups that match. All have left the list before a completion can start another.
template <class Matches>
void complete(resolver& dns, Matches matches, std::optional<ipv4_address> address)
{
    klist<wait_item> ended;
    while (auto item = klist_remove_get(dns.wait_list, matches))
        klist_push_back(ended, std::move(item));
    arm_deadline(dns);
    for (const wait_item& item : ended) {
        if (address)
            remember(dns, item.name, *address);
        item.done(address);
    }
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
    const auto answer = receive_answer(dns, dns.socket.get());
    if (!answer)
        return;
    const wait_item* asked = klist_search(dns.wait_list, [&](const wait_item& item) {
        return item.query_id == answer->id && dns_answer_names(*answer, item.name);
    });
    if (!asked)
        return;
    // Only the name that was asked for: whoever owns it can make any other name its alias.
    const auto same_name = [name = asked->name](const wait_item& item) {
        return iequals(item.name, name);
    };
    complete(dns, same_name, answer->address);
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
    for (const auto* known : {&dns.hosts, &dns.cache}) {
        for (const lookup_item& item : *known) {
            if (iequals(item.name, name) && monotonic_now() < item.expiry)
                return item.address;
        }
    }
    return std::nullopt;
}

void resolver_go(resolver& dns, std::string_view name, name_service::completion done)
{
    const auto crowded_out =
        dns.wait_list.size() == max_waiting_lookups ? klist_pop(dns.wait_list) : nullptr;

    wait_item item{std::string(name), new_query_id(), monotonic_now() + lookup_timeout,
                   std::move(done)};
    if (const auto query = dns_make_query(name, item.query_id)) {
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
    while (monotonic_now() < deadline && wait_ready(socket.get(), POLLIN, deadline)) {
        const auto answer = receive_answer(dns, socket.get());
        if (answer && answer->id == id && dns_answer_names(*answer, name)) {
            remember(dns, name, answer->address);
            return answer->address;
        }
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
