// The phone that start-up builds from the command line, the store or the environment.
#include "common/format.h"
#include "tests/scenario/dolcan/support/scenario.h"

namespace pvx::test {
namespace {

using dolcan::start_result;
using testing::UnorderedElementsAre;

struct Configuration : Scenario {
    /// The To of every REGISTER that the server has had.
    static std::vector<std::string> registered_at(const scripted_peer& server)
    {
        // Repeats stay in the list, so a test that compares all of it also shows that no number
        // registered twice.
        std::vector<std::string> addresses;
        for (const sip_text& request : server.requests("REGISTER"))
            addresses.push_back(request.header("To"));
        return addresses;
    }

    std::size_t line_count() { return dolcan::phone_lines(phone()).size(); }
};

TEST_F(Configuration, CommandLineMakesALineForEachPairOfSockets)
{
    add_line();
    add_line();
    // This gateway socket has no UI socket to pair with, and the count below stays at 3.
    const scripted_gateway without_ui("/tmp/mg3");
    start({"--t38"});
    EXPECT_EQ(line_count(), 3U);
    EXPECT_TRUE(line(1).t38 && line(2).t38);
    EXPECT_FALSE(line(3).t38);

    // The sockets of all the lines still exist, but a path without %d can name only one of them.
    // Fixing either side of the pair is enough to bring the count down to 1.
    for (const options& fixed : {options{"--mg", "/tmp/mg1"}, options{"--ui", "/tmp/.pvxui1"}}) {
        launch(fixed);
        EXPECT_EQ(line_count(), 1U) << fixed.front();
    }
}

TEST_F(Configuration, PathIsNoFormatAndTakesTheIndexOnlyOnce)
{
    // The gateway listens where the phone should look: the first %d becomes the index 0, while %s,
    // %n and the second %d stay as they are. A path handed to printf as its format would lose
    // them.
    const scripted_gateway odd("/tmp/%s%n0-%d");
    ASSERT_EQ(launch({"--mg", "/tmp/%s%n%d-%d"}), start_result::running);
    EXPECT_EQ(line().mg_addr, "/tmp/%s%n0-%d");
}

TEST_F(Configuration, ProxyAloneIsRegistrarAndDomainForEveryNumberGiven)
{
    launch_bare({"--proxy", peer.address(), "--u2", "200", "--n2", "Ann", "--u4", "400", "-e", "60",
                 "--mwi", "1", "--subscribe-expiry", "0", "--agent", "acme", "--portfwd",
                 "192.0.2.1:6000"});
    clock.advance(2s);
    EXPECT_THAT(registered_at(peer),
                ElementsAre(R"("Ann" <sip:200@127.0.0.1>)", "<sip:400@127.0.0.1>"));
    const sip_text request = peer.take("REGISTER");
    // The address is the one given to --portfwd, not the phone's own, and the lifetime is that of
    // -e.
    EXPECT_EQ(request.header("Contact"), "<sip:200@192.0.2.1:6000>;expires=60");
    EXPECT_EQ(request.header("User-Agent"), "ACME");
    // A --subscribe-expiry of 0 counts as not given, and 3600 takes its place.
    EXPECT_EQ(peer.take("SUBSCRIBE").header("Expires"), "3600");
}

TEST_F(Configuration, EachStartUpErrorIsNamedAndOnlyAMissingLineEndsTheProcess)
{
    const std::string server = peer.address();
    root.write("/tmp/plain", "");
    // The rows get further into start-up one by one: each of the first few supplies what the row
    // before it lacked. The port of --lport is already bound by the peer, and /tmp/plain is an
    // ordinary file where a socket is needed. Only that last one is fatal.
    const struct {
        options arguments;
        std::string complaint;
        start_result result = start_result::failed;
    } cases[] = {
        {{"-u", "101"}, "server not set!"},
        {{"-s", server}, "no dial digits!"},
        {{"-s", server, "-u", "101", "--no-ui"}, "no mg error!"},
        {{"-s", server, "-u", "101", "--lport", std::to_string(peer.port())}, "socket bind error"},
        {{"-s", server, "-u", "101", "--ui", "/tmp/plain"},
         "no line created!",
         start_result::fatal},
        {{"--syscfg"}, "group num not set!"},
    };
    // Each launch has a capture of its own, so a complaint left by an earlier case cannot satisfy
    // a later one.
    const auto log_of = [&](const options& arguments, start_result expected) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(launch_bare(arguments), expected);
        return testing::internal::GetCapturedStderr();
    };
    for (const auto& [arguments, complaint, result] : cases)
        EXPECT_THAT(log_of(arguments, result), HasSubstr(complaint));

    // With the group number set, start-up gets past the complaint of the last row and reaches the
    // next check.
    store["SIP_GROUP_NUM"] = "1";
    EXPECT_THAT(log_of({"--syscfg"}, start_result::failed), HasSubstr("no proxy or server set"));
    // This comes last because nothing puts the hosts file back, and later launches would fail for
    // want of it.
    std::remove(root.path("/etc/hosts").c_str());
    EXPECT_THAT(log_of({"-s", server, "-u", "101"}, start_result::failed),
                HasSubstr("resolver start error!"));
}

TEST_F(Configuration, OutboundProxySparesTheLookUpOfTheRegistrar)
{
    launch({"-s", "unknown.test", "--obdproxy", peer.address()});
    clock.settle();
    // The registrar's name has no address here, so a REGISTER at time zero means that the phone
    // went straight to the proxy without waiting for a look-up.
    EXPECT_EQ(peer.take("REGISTER").time, 0s);
}

TEST_F(Configuration, NoPasswordReachesTheLog)
{
    // Without the automatic answer the test can send the challenge itself, which makes the phone
    // put credentials in a request.
    peer.automatic.erase("REGISTER");
    for (const options& source : {options{}, options{"--syscfg"}}) {
        testing::internal::CaptureStderr();
        launch(source);
        clock.settle();
        peer.respond(peer.take("REGISTER"), 401, {{R"(WWW-Authenticate: Digest nonce="n")"}});
        const std::string log = testing::internal::GetCapturedStderr();
        // The first half keeps the second honest: an empty log would hold no password either, so
        // the log must be seen to contain the request with the credentials.
        EXPECT_THAT(log, testing::AllOf(HasSubstr("Authorization"), Not(HasSubstr("secret"))));
        // What the first phone sent is cleared away, so that the next turn takes the REGISTER of
        // its own phone.
        peer.take_all();
    }
}

TEST_F(Configuration, EachGroupRingsAndCallsWithItsOwnLinesAndAccounts)
{
    line_devices& second = add_line();
    scripted_peer& other = add_peer();
    store.insert({{"SIP_GROUP_NUM", "3"}, {"SIP_LINE2_GROUP", "-1"}});
    store.insert({{"SIP_CONTACT5_GROUP", "1"}, {"SIP_CONTACT6_GROUP", "2"}});
    store["SIP_LINE1_GROUP"] = "1";
    add_account(0, "101", peer);
    add_account(5, "105", other);
    add_account(6, "106", other); // its group has no line
    start({"--syscfg"});
    EXPECT_THAT(registered_at(peer), ElementsAre("<sip:101@127.0.0.1>"));
    EXPECT_THAT(registered_at(other), ElementsAre("<sip:105@127.0.0.1>"));
    EXPECT_EQ(other.invite("106").final_status(), 404);

    other.invite("105").cancel();
    EXPECT_THAT(second.ui.messages(), Not(IsEmpty()));
    EXPECT_THAT(ui.messages(), IsEmpty());

    second.ui.lift();
    second.ui.dial("200");
    EXPECT_THAT(other.take_call().invite().header("From"), HasSubstr("sip:105@"));
    EXPECT_THAT(gateway.sessions(), IsEmpty());
}

TEST_F(Configuration, StoreHoldsEighteenAccountsOfFourNumbers)
{
    // The loop fills nineteen slots, one more than the phone reads. Slot 17 has the numbers 271 to
    // 274 and must work to its last number; slot 18 has 281 and must be unknown, hence the 404
    // below.
    for (int slot = 0; slot <= 18; ++slot) {
        add_account(slot, format("%d1", 10 + slot), peer);
        for (int place : {2, 3, 4})
            store[format("SIP_CONTACT%d_DIAL_DIGITS_%d", slot, place)] =
                format("%d%d", 10 + slot, place);
    }
    start({"--syscfg", "--mul-svr"});
    EXPECT_THAT(registered_at(peer), SizeIs(18 * 4));
    EXPECT_THAT(ui.datagrams(), Contains(StartsWith("SVRD17")));
    EXPECT_EQ(peer.invite("281").final_status(), 404);
    connect_incoming("274");
}

TEST_F(Configuration, AccountsFallBackOnThePhonesServerAndUnusableOnesAreSkipped)
{
    scripted_peer& own = add_peer();
    for (int slot = 0; slot < 6; ++slot)
        add_account(slot, format("10%d", slot), peer);
    // Account 0 falls back on SIP_PROXY but keeps its own domain, and account 1 uses its own
    // proxy. Account 2 has no first number, yet its third one registers. Accounts 3, 4 and 5 drop
    // out: no number, disabled, and in another group.
    const std::pair<std::string, std::string> keys[] = {
        {"SIP_PROXY", peer.address()},
        {"SIP_CONTACT0_SERVER", ""},
        {"SIP_CONTACT0_HOME_DOMAIN", "example.org"},
        {"SIP_CONTACT1_SERVER", ""},
        {"SIP_CONTACT1_PROXY", own.address()},
        {"SIP_CONTACT1_EXPIRED", "77"},
        {"SIP_CONTACT2_DIAL_DIGITS", ""},
        {"SIP_CONTACT2_DIAL_DIGITS_3", "302"},
        {"SIP_CONTACT2_DISPLAY_NAME_3", "Cy"},
        {"SIP_CONTACT3_DIAL_DIGITS", ""},
        {"SIP_CONTACT4_DISABLE", "1"},
        {"SIP_CONTACT5_GROUP", "1"},
    };
    // These values overwrite those that add_account stored, so the loop has to follow it.
    for (const auto& [key, value] : keys)
        store[key] = value;
    start({"--syscfg", "--mul-svr"});
    EXPECT_THAT(registered_at(peer),
                UnorderedElementsAre("<sip:100@example.org>", R"("Cy" <sip:302@127.0.0.1>)"));
    EXPECT_THAT(registered_at(own), ElementsAre("<sip:101@127.0.0.1>"));
    EXPECT_EQ(own.requests("REGISTER").at(0).header("Expires"), "77");
}

TEST_F(Configuration, StoreKeysThatDependOnOthers)
{
    store.insert({{"VENID", "acme"},
                  {"SIP_STUN_SERVER", "127.0.0.1:9"},
                  {"SIP_NAT_TRAVERSAL", "NONE"},
                  {"SIP_OUTBAND_DTMF_TYPE", "1"},
                  {"DTMF_PAYLOAD_TYPE", "90"}});
    start({"--syscfg", "--agent", "x"});
    const sip_text invite = connect_outgoing().invite();
    EXPECT_EQ(invite.header("User-Agent"), "ACME");
    // The payload type 90 lies below the dynamic range of 96 to 127, and the offer has 96 instead.
    EXPECT_THAT(invite.body(), HasSubstr("a=rtpmap:96 telephone-event"));
    ui.hang_up();

    store["INBAND_DTMF"] = "1";
    // VENID is still in the store, but this start leaves out --agent and the built-in name
    // returns: the key replaces the value of --agent and does not act alone.
    start({"--syscfg"});
    const sip_text plain = place_call().invite();
    EXPECT_EQ(plain.header("User-Agent"), "KVT SIP");
    EXPECT_THAT(plain.body(), Not(HasSubstr("telephone-event")));
}

TEST_F(Configuration, PhoneWithoutAServerIsReadyAndIsCalledByItsAddress)
{
    store.insert({{"SIP_GROUP_NUM", "1"}, {"SIP_P2P_ENABLE", "1"}, {"@eth0_ip", "127.0.0.2"}});
    for (const char* source : {"--p2p", "--syscfg"}) {
        ASSERT_EQ(launch_bare({source}), start_result::running);
        clock.advance(1s);
        EXPECT_THAT(ui.take(), Contains("SVRD2")) << source;
        // No transaction means that the phone became ready without a REGISTER to anyone.
        EXPECT_EQ(transaction_count(), 0U);
        connect_incoming("127.0.0.2").bye();
        // The peer has ended the call, but the handset is still off the hook; it goes down before
        // the next source is tried.
        ui.hang_up();
    }
}

} // namespace
} // namespace pvx::test
