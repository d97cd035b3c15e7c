#include "net/resolver.h"
#include "net/srv.h"
#include "net/stun_tools.h"
#include "tests/support/hex.h"
#include "tests/support/scripted_name_server.h"
#include "tests/support/stepped_clock.h"
#include "tests/support/temp_root.h"

#include <gmock/gmock.h>

namespace pvx::dolcan {
namespace {

using test::dns_rcode;
using test::dns_refusal_of;
using test::from_hex;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

constexpr ipv4_address answered{0x0A000007};
constexpr const char* a_record = "c00c 0001 0001 00000e10 0004 0a000007";

bytes answer_to(bytes query, std::initializer_list<std::string> records = {a_record})
{
    return test::dns_answer_to(std::move(query), records);
}

struct Resolver : testing::Test, obj_header {
    Resolver() : obj_header("app", nullptr)
    {
        clock.turn = [this] {
            ksock_run(sockets, ktimer_get_timeout(timers));
            ktimer_run(timers);
        };
        root.write("/etc/resolv.conf", "# nameserver 10.0.0.1\nNAMESERVER\t10.0.0.2\n"
                                       "nameserver ::1\nnameserver\nnameserver 10.0.0.3");
        root.write("/etc/hosts", "#10.0.0.4 old\n::1 pbx\n10.0.0.5 pbx second\n");
        EXPECT_TRUE(resolver_start(dns, "/etc/resolv.conf", "/etc/hosts"));
        configured = std::exchange(dns.name_servers, {server.address()});
    }

    /// Starts a look-up and gives its query.
    bytes ask(const std::string& host)
    {
        resolver_go(dns, host, [this, host](std::optional<ipv4_address> address) {
            results.push_back(host + " " + (address ? to_string(*address) : "failed"));
        });
        clock.settle();
        return server.receive().value();
    }

    test::temp_root root;
    test::stepped_clock clock;
    test::scripted_udp server;
    ktimer timers;
    ksock_list sockets;
    resolver dns{*this, sockets, timers};
    std::vector<ipv4_endpoint> configured;
    std::vector<std::string> results;
};

TEST_F(Resolver, ReadsNameServersAndHosts)
{
    EXPECT_THAT(configured,
                ElementsAre(ipv4_endpoint{{0x0A000002}, 53}, ipv4_endpoint{{0x0A000003}, 53}));
    EXPECT_EQ(resolver_lookup(dns, "PBX"), ipv4_address{0x0A000005});
    EXPECT_FALSE(resolver_lookup(dns, "second"));
    EXPECT_FALSE(resolver_lookup(dns, "old"));

    EXPECT_EQ(stunParseServerName(dns, "pbx:12x"), (ipv4_endpoint{{0x0A000005}, 3478}));
    EXPECT_FALSE(stunParseServerName(dns, "pbx:80"));
    EXPECT_FALSE(resolver_start(dns, "/etc/resolv.conf", "/etc/missing"));
}

TEST_F(Resolver, OneAnswerEndsEveryLookUpOfItsNameAndIsKeptForAnHour)
{
    ask("sip.test");
    server.reply(answer_to(ask("sip.test")));
    clock.settle();
    EXPECT_THAT(results, ElementsAre("sip.test 10.0.0.7", "sip.test 10.0.0.7"));
    EXPECT_FALSE(ktimer_get_timeout(timers));

    clock.advance(59min);
    EXPECT_EQ(resolver_lookup(dns, "sip.test"), answered);
    clock.advance(2min);
    EXPECT_FALSE(resolver_lookup(dns, "sip.test"));
}

TEST_F(Resolver, ForgedAndUselessAnswersAreIgnoredUntilTheLookUpFails)
{
    const bytes query = ask("sip.test");
    test::scripted_udp().send(answer_to(query), server.last_sender);
    for (const std::size_t changed : {1, 13}) { // the id, and a letter of the name
        bytes other = query;
        ++other[changed];
        server.reply(answer_to(other));
    }
    server.reply({});
    clock.advance(30s);
    ask("later.test");

    clock.advance(29s);
    EXPECT_THAT(results, IsEmpty());
    clock.advance(2s);
    EXPECT_THAT(results, ElementsAre("sip.test failed"));
    clock.advance(30s);
    EXPECT_EQ(results.back(), "later.test failed");
}

TEST_F(Resolver, AnAnswerWithoutAddressEndsTheLookUpAtOnceAndIsRememberedForAWhile)
{
    const std::pair<std::string, std::function<bytes(bytes)>> answers[] = {
        {"nxdomain.test",
         [](bytes query) { return dns_refusal_of(std::move(query), dns_rcode::nxdomain); }},
        {"no-a-record.test", [](bytes query) { return answer_to(std::move(query), {}); }},
        {"alias-alone.test",
         [](bytes query) {
             return answer_to(std::move(query), {"c00c 0005 0001 00000e10 0004 0178c00c"});
         }},
    };
    for (const auto& [host, answer] : answers) {
        results.clear();
        server.reply(answer(ask(host)));
        clock.settle();
        EXPECT_THAT(results, ElementsAre(host + " failed"));
        EXPECT_TRUE(resolver_knows_no_address(dns, host)) << host;
        EXPECT_FALSE(resolver_lookup(dns, host)) << host;

        // Asked again, it fails at the next turn of the loop, without a query.
        resolver_go(dns, host, [&](std::optional<ipv4_address> address) {
            results.push_back(host + (address ? " found" : " failed again"));
        });
        EXPECT_THAT(results, SizeIs(1)) << host;
        clock.settle();
        EXPECT_EQ(results.back(), host + " failed again");
        EXPECT_FALSE(server.receive()) << host;
    }
    clock.advance(failure_lifetime);
    for (const auto& [host, answer] : answers)
        EXPECT_FALSE(resolver_knows_no_address(dns, host)) << host;
    EXPECT_FALSE(ktimer_get_timeout(timers));
}

TEST_F(Resolver, NameThatDnsCannotCarryFailsAtTheNextTurnWithoutAQuery)
{
    const std::string too_long = std::string(64, 'a') + ".test"; // a label has 63 bytes at most
    resolver_go(dns, too_long, [&](std::optional<ipv4_address> address) {
        results.push_back(address ? "found" : "failed");
    });
    EXPECT_THAT(results, IsEmpty());
    clock.settle();
    EXPECT_THAT(results, ElementsAre("failed"));
    EXPECT_EQ(clock.elapsed(), 0s);
    EXPECT_FALSE(server.receive());
}

TEST_F(Resolver, ServersThatCannotTellEndTheLookUpOnlyWhenNoneIsLeft)
{
    test::scripted_udp second;
    dns.name_servers.push_back(second.address());
    const bytes query = ask("sip.test");
    EXPECT_EQ(second.receive(), query);

    server.reply(dns_refusal_of(query, dns_rcode::servfail));
    server.reply(dns_refusal_of(query, dns_rcode::refused)); // the same server again counts once
    clock.settle();
    EXPECT_THAT(results, IsEmpty());
    EXPECT_FALSE(resolver_knows_no_address(dns, "sip.test"));

    second.reply(dns_refusal_of(query, dns_rcode::refused));
    clock.settle();
    EXPECT_THAT(results, ElementsAre("sip.test failed"));
    EXPECT_TRUE(resolver_knows_no_address(dns, "sip.test"));

    // One server that cannot tell leaves the answer to the other.
    const bytes later = ask("later.test");
    server.reply(dns_refusal_of(later, dns_rcode::servfail));
    second.receive();
    second.reply(answer_to(later));
    clock.settle();
    EXPECT_EQ(results.back(), "later.test 10.0.0.7");
}

TEST_F(Resolver, WhatAStrangerCanMakeItKeepIsBounded)
{
    for (std::size_t i = 0; i <= max_waiting_lookups; ++i)
        ask("silent" + std::to_string(i));
    EXPECT_THAT(results, ElementsAre("silent0 failed"));

    for (std::size_t i = 0; i <= max_learned_names; ++i)
        server.reply(answer_to(ask("host" + std::to_string(i))));
    clock.settle();
    EXPECT_FALSE(resolver_lookup(dns, "host0"));
    EXPECT_TRUE(resolver_lookup(dns, "host1"));
    EXPECT_TRUE(resolver_lookup(dns, "pbx"));
}

TEST_F(Resolver, BlockingLookUpFollowsAnAliasAndGivesUpInTime)
{
    bool forge = true;
    clock.neighbours = [&] {
        if (auto query = server.receive()) {
            query->at(0) ^= forge;
            server.reply(answer_to(*query, {"c00c 0005 0001 00000e10 0004 0178c00c",
                                            "0178c00c 0001 0001 00000e10 0004 0a000007"}));
        }
    };
    EXPECT_FALSE(resolver_instant_go(dns, "sip.test", 5s));
    EXPECT_EQ(clock.elapsed(), 5s);

    forge = false;
    EXPECT_EQ(resolver_instant_go(dns, "sip.test.", 5s), answered);
    EXPECT_EQ(resolver_lookup(dns, "sip.test."), answered);
}

TEST_F(Resolver, BlockingLookUpEndsAtOnceWhenTheNameHasNoAddress)
{
    clock.neighbours = [&] {
        if (auto query = server.receive())
            server.reply(dns_refusal_of(*query, dns_rcode::nxdomain));
    };
    EXPECT_FALSE(resolver_instant_go(dns, "nxdomain.test", 5s));
    EXPECT_LT(clock.elapsed(), 1s);
    EXPECT_TRUE(resolver_knows_no_address(dns, "nxdomain.test"));

    // The phone's own names are asked for again all the same.
    EXPECT_FALSE(resolver_instant_go(dns, "nxdomain.test", 5s));
    EXPECT_LT(clock.elapsed(), 1s);
}

TEST(SrvAnswer, SortsByPriorityMatchesWholeNamesAndSurvivesEveryCut)
{
    const bytes answer =
        from_hex("0000 8400 0001 0002 0000 0002  017300 0021 0001 "
                 "c00c 0021 0001 00000000 000b 0014 0000 13c4 0161016200 " // 20, a.b:5060
                 "c00c 0021 0001 00000000 0009 000a 0000 13d8 016100 "     // 10, a:5080
                 "014100 0001 0001 00000000 0004 0a000001 "                // A
                 "0161016300 0001 0001 00000000 0004 0a000002");           // a.c
    const srv_table table = srv_parse_answer(answer).value();
    EXPECT_EQ(get_primary_server(table), (ipv4_endpoint{{0x0A000001}, 5080}));
    EXPECT_EQ(table.at(1).target, "a.b");
    EXPECT_FALSE(get_secondary_server(table));

    for (std::size_t size = 0; size < answer.size(); ++size)
        EXPECT_FALSE(srv_parse_answer(to_bytes(byte_view(answer).first(size)))) << size;
}

} // namespace
} // namespace pvx::dolcan
