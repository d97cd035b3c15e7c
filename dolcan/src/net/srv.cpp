#include "net/srv.h"

#include "common/paths.h"
#include "kernel/log.h"

#include <ares.h>
#include <arpa/nameser.h>

namespace pvx::dolcan {
namespace {

/// Reads the name at which the reader stands. Its parts may lie anywhere in the answer.
std::optional<std::string> take_name(byte_reader& in, byte_view answer)
{
    char* name = nullptr;
    long size = 0;
    if (in.rest().empty() ||
        ares_expand_name(in.rest().data(), answer.data(), static_cast<int>(answer.size()), &name,
                         &size) != ARES_SUCCESS)
        return std::nullopt;
    const std::unique_ptr<char, decltype(&ares_free_string)> owner(name, ares_free_string);
    in.skip(size);
    return in.ok() ? std::optional<std::string>(name) : std::nullopt;
}

srv_record* find_target(srv_table& table, std::string_view name)
{
    const auto record = std::ranges::find_if(
        table, [&](const srv_record& known) { return iequals(known.target, name); });
    return record == table.end() ? nullptr : &*record;
}

/// A target that comes again keeps what its new record leaves at 0.
void add_srv_record(srv_table& table, srv_record record)
{
    if (srv_record* known = find_target(table, record.target)) {
        known->port = record.port != 0 ? record.port : known->port;
        known->priority = record.priority != 0 ? record.priority : known->priority;
    } else if (table.size() < max_srv_records) {
        table.push_back(std::move(record));
    }
}

struct resource_record {
    std::string owner;
    std::uint16_t type;
    std::uint16_t dns_class;
    byte_view data;
};

std::optional<resource_record> take_rr(byte_reader& in, byte_view answer)
{
    auto owner = take_name(in, answer);
    if (!owner) {
        log_info("error: failed to expand query name");
        return std::nullopt;
    }
    resource_record record{std::move(*owner), in.be16(), in.be16()};
    in.skip(NS_INT32SZ); // time to live
    const std::uint16_t size = in.be16();
    const bool has_header = in.ok();
    record.data = in.take(size);
    if (!in.ok()) {
        log_info("error: not enough data in DNS answer %d", has_header ? 2 : 1);
        return std::nullopt;
    }
    return record;
}

bool parse_rr(srv_table& table, const resource_record& record, byte_view answer)
{
    byte_reader in(record.data);
    if (record.dns_class != ns_c_in) {
        log_info("error: unsupported dnsclass (%i) in DNS answer", record.dns_class);
    } else if (record.type == ns_t_srv) {
        const std::uint16_t priority = in.be16();
        in.skip(NS_INT16SZ); // weight
        const std::uint16_t port = in.be16();
        auto target = take_name(in, answer);
        if (!target) {
            log_info("error: failed to expand SRV name");
            return false;
        }
        add_srv_record(table, {std::move(*target), port, priority});
    } else if (record.type == ns_t_a && record.data.size() == NS_INADDRSZ) {
        if (srv_record* known = find_target(table, record.owner))
            known->address = ipv4_address{in.be32()};
    }
    return true;
}

void cares_callback(void* table, int status, int, unsigned char* answer, int size)
{
    if (status != ARES_SUCCESS)
        log_info("ares failed: %s", ares_strerror(status));
    else if (auto records = srv_parse_answer({answer, static_cast<std::size_t>(size)}))
        *static_cast<srv_table*>(table) = std::move(*records);
}

/// The sockets that the channel waits on; none once its queries have ended.
std::vector<pollfd> sockets_of(ares_channel channel)
{
    std::array<ares_socket_t, ARES_GETSOCK_MAXNUM> sockets{};
    const unsigned wanted = ares_getsock(channel, sockets.data(), ARES_GETSOCK_MAXNUM);
    std::vector<pollfd> entries;
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        const bool reads = wanted >> i & 1;
        const bool writes = wanted >> (i + sockets.size()) & 1;
        if (reads || writes)
            entries.push_back(
                {sockets[i], static_cast<short>((reads ? POLLIN : 0) | (writes ? POLLOUT : 0)), 0});
    }
    return entries;
}

void run_channel(ares_channel channel)
{
    timeval rest{};
    while (ares_timeout(channel, nullptr, &rest)) {
        std::vector<pollfd> entries = sockets_of(channel);
        const duration timeout = seconds(rest.tv_sec) + duration(rest.tv_usec);
        if (retry_interrupted([&] { return wait_for(entries, timeout); }) < 0) {
            log_info("ares select: %m");
            return;
        }
        for (const pollfd& entry : entries)
            ares_process_fd(channel, entry.revents & ~POLLOUT ? entry.fd : ARES_SOCKET_BAD,
                            entry.revents & POLLOUT ? entry.fd : ARES_SOCKET_BAD);
    }
}

std::optional<ipv4_endpoint> server_at(const srv_table& table, std::size_t place)
{
    const auto address = place < table.size() ? table[place].address : std::nullopt;
    if (!address)
        return std::nullopt;
    return ipv4_endpoint{*address, table[place].port};
}

} // namespace

std::optional<srv_table> srv_parse_answer(byte_view answer)
{
    byte_reader in(answer);
    in.skip(2 * NS_INT16SZ); // id and flags
    const int questions = in.be16();
    const int answers = in.be16();
    const int authorities = in.be16();
    const int additions = in.be16();
    log_info("ancount: %i, nscount: %i, arcount: %i", answers, authorities, additions);

    for (int i = 0; i < questions; ++i) {
        if (!take_name(in, answer))
            return std::nullopt;
        in.skip(NS_QFIXEDSZ);
    }
    srv_table table;
    for (int i = 0; i < answers + authorities + additions; ++i) {
        const bool is_authority = i >= answers && i < answers + authorities;
        const auto record = take_rr(in, answer);
        if (!record || (!is_authority && !parse_rr(table, *record, answer)))
            return std::nullopt;
    }
    if (!in.ok())
        return std::nullopt;
    std::ranges::stable_sort(table, {}, &srv_record::priority);
    return table;
}

srv_table getsrvaddress(std::string_view name, std::string_view service)
{
    std::string config_path = platform_path("/etc/resolv.conf");
    ares_options options{};
    options.flags = ARES_FLAG_NOCHECKRESP;
    options.resolvconf_path = config_path.data();
    ares_channel channel = nullptr;
    if (ares_init_options(&channel, &options, ARES_OPT_FLAGS | ARES_OPT_RESOLVCONF) !=
        ARES_SUCCESS) {
        log_info("error: failed to initialize ares");
        return {};
    }

    srv_table table;
    ares_query(channel, format("%s.%s", service, name).c_str(), ns_c_in, ns_t_srv, cares_callback,
               &table);
    run_channel(channel);
    ares_destroy(channel);

    for (const srv_record& record : table)
        log_info("%s %s:%d priority=%d", record.target,
                 record.address ? to_string(*record.address) : "-", record.port, record.priority);
    return table;
}

std::optional<ipv4_endpoint> get_primary_server(const srv_table& table)
{
    return server_at(table, 0);
}

std::optional<ipv4_endpoint> get_secondary_server(const srv_table& table)
{
    return server_at(table, 1);
}

std::optional<ipv4_endpoint> getsrvadr(std::string_view domain)
{
    constexpr std::string_view sip_service = "_sip._udp";
    const auto server = get_primary_server(getsrvaddress(domain, sip_service));
    if (server)
        log_info("using SRV record: %s.%s:%i", sip_service, domain, server->port);
    return server;
}

bool is_ip(std::string_view text)
{
    const auto groups = split(text, '.');
    return groups.size() == 4 && std::ranges::all_of(groups, [](std::string_view group) {
               return !group.empty() && group.size() <= 3 && std::ranges::all_of(group, is_digit);
           });
}

std::optional<ipv4_address> getaddress(resolver& dns, std::string_view name)
{
    const auto address = is_ip(name) ? parse_ipv4(name) : resolver_resolve(dns, name);
    if (!address)
        log_info("'%s' is unresolveable", name);
    return address;
}

} // namespace pvx::dolcan
