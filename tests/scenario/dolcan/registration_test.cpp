// Logging in, staying logged in and logging out.
#include "common/format.h"
#include "tests/scenario/dolcan/support/registrar.h"
#include "tests/support/scripted_name_server.h"

namespace pvx::test {
namespace {

const sip_extras challenge{{R"(WWW-Authenticate: Digest realm="pbx", nonce="n1")"}};

struct Registration : RegistrarScenario {
    std::string own_address() { return to_string(peer.phone); }
};

TEST_F(Registration, ChallengeIsAnsweredAndTheRefreshComesAtHalfTheLifetime)
{
    const sip_text first = first_register({"-n", "Ann", "--domain", "example.org"});
    EXPECT_EQ(first.uri(), "sip:" + peer.address());
    EXPECT_EQ(first.header("To"), R"("Ann" <sip:101@example.org>)");
    EXPECT_EQ(first.header("Contact"), format("<sip:101@%s>;expires=300", own_address()));
    EXPECT_EQ(first.header("Expires"), "300");
    EXPECT_EQ(first.header("CSeq"), "2 REGISTER");
    EXPECT_EQ(first.header("User-Agent"), "KVT SIP");

    peer.respond(first, 401,
                 {{R"(WWW-Authenticate: Digest realm="pbx", nonce="n1", opaque="o", qop="auth")"}});
    const sip_text second = peer.take("REGISTER");
    EXPECT_EQ(second.call_id(), first.call_id());
    EXPECT_EQ(second.cseq(), 3);
    const std::pair<const char*, std::string> parameters[] = {
        {"username", "101"}, {"realm", "pbx"},   {"nonce", "n1"},     {"opaque", "o"},
        {"qop", "auth"},     {"nc", "00000001"}, {"uri", first.uri()}};
    for (const auto& [name, value] : parameters)
        EXPECT_EQ(parameter_of(second.header("Authorization"), name), value);

    peer.respond(second, 200, {{"Expires: 3600"}});
    EXPECT_THAT(ui.messages(), ElementsAre("RSIP", "SVRD0", "SVRD0"));
    const sip_text refresh = register_after(1800s);
    EXPECT_EQ(refresh.header("Expires"), "3600");
    EXPECT_EQ(refresh.header("Authorization"), "");
}

TEST_F(Registration, LifetimeIsOurOwnBindingsAndNeverZero)
{
    sip_text request = first_register();
    const std::string ours = format("Contact: <sip:101@%s>;expires=", own_address());
    const std::string same_port =
        format("Contact: <sip:101@10.0.0.9:%d>;expires=", peer.phone.port);
    const struct {
        std::vector<std::string> headers;
        seconds refresh;
    } answers[] = {
        {{}, 150s},
        {{same_port + "20", ours + "100"}, 50s},
        {{"Contact: <sip:101@10.0.0.9:1>;expires=20", same_port + "80"}, 40s},
        {{"Expires: 0"}, 40s},
        {{ours + "-5"}, 40s},
    };
    for (const auto& [headers, refresh] : answers) {
        peer.respond(request, 200, {headers});
        request = register_after(refresh);
    }
    peer.respond(request, 200, {{"Expires: 99999999999999999999"}});
    clock.advance(10min);
    EXPECT_FALSE(peer.has("REGISTER"));
}

TEST_F(Registration, ExpiryModeCapsTheLifetimeAndRefreshesEarly)
{
    const sip_text request = first_register({"--exp-mode", "1", "-e", "600"});
    EXPECT_EQ(request.header("Expires"), "");
    peer.respond(request, 200, {{"Expires: 3600"}});
    EXPECT_THAT(register_after(180s).header("Contact"), HasSubstr("expires=600"));
}

TEST_F(Registration, WrongPasswordIsTriedEverMoreSlowly)
{
    const sip_extras by_proxy{{R"(Proxy-Authenticate: Digest nonce="n2")"}};
    peer.respond(first_register(), 401, challenge);
    peer.respond(peer.take("REGISTER"), 407, by_proxy);
    sip_text request = register_after(4s); // another party's first challenge
    for (seconds wait : {60s, 120s, 240s, 300s, 300s}) {
        EXPECT_THAT(request.header("Proxy-Authorization"), HasSubstr(R"(realm="")"));
        peer.respond(request, 407, by_proxy);
        peer.respond(register_after(wait), 407, by_proxy);
        request = peer.take("REGISTER");
    }
}

TEST_F(Registration, IntervalTooBriefIsFollowedOnlyUpwards)
{
    peer.respond(first_register(), 423, {{"Min-Expires: 600"}});
    sip_text request = peer.take("REGISTER");
    EXPECT_EQ(request.header("Expires"), "600");

    // The refused transaction lingers for 5 s, and the retry comes 5 s after that.
    peer.respond(request, 423, {{"Min-Expires: 600"}});
    request = register_after(10s);

    peer.respond(request, 200, {{"Expires: 60"}});
    EXPECT_EQ(register_after(300s).header("Expires"), "600");
}

struct fresh_start_case {
    std::string name;
    int status;
    std::vector<std::string> headers;
    seconds wait;        // before the next REGISTER
    std::string expires; // that it asks for
};

const fresh_start_case fresh_start_cases[] = {
    {"MinExpires", 423, {"Min-Expires: 600"}, 0s, "600"},
    {"ExpiresInIntervalTooBrief", 423, {"Expires: 600"}, 0s, "600"},
    {"MinExpiresAndRetryAfter", 423, {"Min-Expires: 600", "Retry-After: 25"}, 25s, "600"},
    {"UnavailableWithRetryAfter", 503, {"Retry-After: 25"}, 25s, "300"},
};

class ChallengeAfterARefusal : public Registration,
                               public testing::WithParamInterface<fresh_start_case> {};

TEST_P(ChallengeAfterARefusal, IsAnsweredAtOnceLikeAFirstOne)
{
    const fresh_start_case& refusal = GetParam();
    peer.respond(first_register(), 401, challenge);
    peer.respond(peer.take("REGISTER"), refusal.status, {refusal.headers});
    const sip_text next = refusal.wait == 0s ? peer.take("REGISTER") : register_after(refusal.wait);
    EXPECT_EQ(next.header("Expires"), refusal.expires);
    peer.respond(next, 401, challenge);
    const sip_text answered = peer.take("REGISTER");
    EXPECT_EQ(parameter_of(checked(answered), "nonce"), "n1");
    peer.respond(answered, 200);
    EXPECT_THAT(ui.messages(), Contains("SVRD0"));
}

INSTANTIATE_TEST_SUITE_P(EachAnswer, ChallengeAfterARefusal, testing::ValuesIn(fresh_start_cases),
                         [](const auto& each) { return each.param.name; });

TEST_F(Registration, SilentServerIsReportedAndTriedAgain)
{
    start();
    peer.automatic.erase("REGISTER");
    register_after(149s);
    clock.advance(32s);
    EXPECT_THAT(ui.take(), ElementsAre("RSIP"));
    peer.respond(register_after(10s), 200);
    EXPECT_THAT(ui.take(), Contains("SVRD0"));
}

TEST_F(Registration, UnansweredInviteMakesTheAccountRegisterAgain)
{
    start();
    place_call();
    clock.advance(31s);
    EXPECT_FALSE(peer.has("REGISTER"));
    clock.advance(1s);
    EXPECT_THAT(ui.messages(), Contains("display CALL END"));
    EXPECT_TRUE(peer.has("REGISTER"));
}

TEST_F(Registration, AccountThatNeverRegistersOutlastsAnUnansweredInvite)
{
    add_account(2, "101", peer);
    store["SIP_CONTACT2_EXPIRED"] = "0";
    start({"--syscfg", "--mul-svr"});
    place_call();
    clock.advance(33s);
    ui.hang_up();
    EXPECT_THAT(peer.requests("REGISTER"), IsEmpty());
    connect_outgoing("300");
}

TEST_F(Registration, BackupServerStandsInUntilTheFirstIsBack)
{
    scripted_peer& backup = add_peer();
    add_account(0, "101", peer);
    add_account(1, "102", backup);
    first_register({"--syscfg", "--backup_svr"});
    clock.advance(31s);
    EXPECT_FALSE(backup.has("REGISTER"));
    clock.advance(1s);
    EXPECT_EQ(backup.take("REGISTER").header("Expires"), "300");
    EXPECT_THAT(ui.take(), Contains("SVRD1"));

    peer.respond(register_after(10s), 200);
    EXPECT_EQ(backup.take("REGISTER").header("Expires"), "0");
    clock.advance(140s);
    EXPECT_FALSE(backup.has("REGISTER"));
}

TEST_F(Registration, DeadBackupServerDoesNotCutOffAPhoneThatIsRegistered)
{
    scripted_peer& backup = add_peer();
    backup.automatic.clear();
    add_account(0, "101", peer);
    add_account(1, "102", backup);
    first_register({"--syscfg", "--backup_svr"});
    peer.respond(register_after(42s), 200);
    ASSERT_TRUE(backup.has("REGISTER"));
    ui.clear();

    clock.advance(40s);
    EXPECT_THAT(ui.take(), IsEmpty());
    EXPECT_EQ(peer.invite().statuses().back(), 180);
}

TEST_F(Registration, BackupThatStandsDownCallsInNoOtherWhenItsBindingRunsOut)
{
    scripted_peer& backup = add_peer();
    scripted_peer& third = add_peer();
    add_account(0, "101", peer);
    add_account(1, "102", backup);
    add_account(2, "103", third);
    first_register({"--syscfg", "--backup_svr"});
    clock.advance(32s);
    ASSERT_TRUE(backup.has("REGISTER"));
    backup.automatic["REGISTER"] = 503; // from its refresh at 182 s on

    clock.advance(160s);
    peer.respond(peer.requests("REGISTER").back(), 200);
    clock.advance(200s); // beyond the end of the backup's binding
    EXPECT_FALSE(third.has("REGISTER"));
}

TEST_F(Registration, EachServerIsReportedUnderItsAccountsId)
{
    scripted_peer& silent = add_peer();
    silent.automatic.clear();
    add_account(2, "101", peer);
    add_account(3, "102", silent);
    add_account(4, "103", silent);
    store["SIP_CONTACT4_EXPIRED"] = "0";
    launch({"--syscfg", "--mul-svr"});
    clock.settle();
    EXPECT_THAT(ui.take(), IsSupersetOf({"RSIP2", "RSIP3", "SVRD2", "SVRD4"}));
    EXPECT_THAT(silent.requests("REGISTER"), SizeIs(1));

    clock.advance(32s);
    EXPECT_THAT(ui.take(), ElementsAre("RSIP3"));
}

TEST_F(Registration, LogoutOfEveryNumberLastsUntilTheLogin)
{
    start({"--mul-num", "--u3", "103", "--l3", "103"});
    EXPECT_THAT(ui.datagrams(), IsSupersetOf({StartsWith("RSIP4"), StartsWith("SVRD4")}));
    peer.automatic.erase("REGISTER");
    ui.send(":logout");
    const sip_text first = peer.take("REGISTER");
    const sip_text second = peer.take("REGISTER");
    peer.respond(first, 200);
    peer.respond(second, 401, challenge);
    const sip_text repeated = peer.take("REGISTER");
    EXPECT_EQ(repeated.header("Contact"), format("<sip:103@%s>;expires=0", own_address()));
    EXPECT_EQ(repeated.header("Expires"), "0");
    peer.respond(repeated, 200);
    EXPECT_THAT(ui.take(), ElementsAre("logout", "logout"));

    clock.advance(10min);
    EXPECT_FALSE(peer.has("REGISTER"));
    ui.send(":login");
    EXPECT_EQ(peer.take("REGISTER").header("Expires"), "300");
}

TEST_F(Registration, LogoutThatTheServerRefusesIsStillALogout)
{
    start();
    peer.automatic["REGISTER"] = 500;
    ui.send(":logout");
    peer.take("REGISTER");
    clock.advance(10min);
    EXPECT_THAT(ui.take(), ElementsAre("LOGOUT"));
    EXPECT_FALSE(peer.has("REGISTER"));
}

TEST_F(Registration, LoginOvertakesAnUnansweredLogout)
{
    start();
    peer.automatic.erase("REGISTER");
    ui.send(":logout");
    const sip_text logout = peer.take("REGISTER");
    ui.send(":login");
    const sip_text login = peer.take("REGISTER");
    EXPECT_EQ(login.header("Expires"), "300");
    peer.respond(logout, 200);
    peer.respond(login, 200);
    EXPECT_THAT(ui.messages(), testing::AllOf(Contains("SVRD0"), Not(Contains("logout"))));
}

TEST_F(Registration, ProviderMode1ClearsAllBindingsAndThenBinds)
{
    for (int status : {200, 401}) {
        const sip_text clearing = first_register({"--pmode", "1"});
        EXPECT_EQ(clearing.header("Contact"), "*");
        EXPECT_EQ(clearing.header("Expires"), "0");
        peer.respond(clearing, status, challenge);
        const sip_text binding = peer.take("REGISTER");
        EXPECT_EQ(uri_of(binding.header("Contact")), "sip:101@" + own_address());
        EXPECT_EQ(binding.header("Expires"), "300");
    }
}

TEST_F(Registration, UserIsAskedToLogInAndToldOfARefusedId)
{
    peer.respond(first_register({"--login-logout", "-l", ""}), 401, challenge);
    EXPECT_THAT(ui.take(), ElementsAre("RSIP", "AUTH"));

    // Each refusal is shown at once, and the id is tried again ever more slowly.
    for (seconds wait : {120s, 60s, 120s}) {
        peer.respond(register_after(wait), 403);
        EXPECT_THAT(ui.take(), ElementsAre("ERRID"));
    }
    peer.respond(register_after(240s), 409);
    EXPECT_THAT(ui.take(), ElementsAre("LOGOUT"));
}

TEST_F(Registration, RegMode1KeepsItsCredentialsNamesTheAddressAndSendsOptions)
{
    peer.respond(first_register({"--reg-mode", "1", "--domain", "localhost", "--link-test"}), 401,
                 challenge);
    peer.respond(peer.take("REGISTER"), 200);
    const sip_text refresh = register_after(150s);
    EXPECT_EQ(refresh.header("To"), "<sip:101@127.0.0.1>");
    EXPECT_EQ(parameter_of(refresh.header("Authorization"), "nonce"), "n1");

    const auto keepalives = peer.requests("OPTIONS");
    ASSERT_THAT(keepalives, SizeIs(2));
    EXPECT_EQ(keepalives[1].time, 91s);
    EXPECT_EQ(keepalives[1].uri(), "sip:" + peer.address());
}

TEST_F(Registration, RegMode1WaitsForTheAddressOfItsDomainWithoutStoppingThePhone)
{
    scripted_name_server names;
    clock.neighbours = [&names, served = clock.neighbours] {
        served();
        names.serve();
    };
    peer.automatic.erase("REGISTER");
    // How the name server answers, when, and what the REGISTER names. For a name without an address
    // the account's proxy, which is its server here, stands in, as it did when the phone stopped
    // for the name for up to 5 s.
    const struct {
        scripted_name_server::manner way;
        milliseconds wait;
        const char* to;
    } cases[] = {
        {scripted_name_server::manner::answers, 2s, "<sip:101@192.0.2.99>"},
        {scripted_name_server::manner::nxdomain, 0s, "<sip:101@127.0.0.1>"},
        {scripted_name_server::manner::silent, 5s, "<sip:101@127.0.0.1>"},
    };
    for (const auto& [way, wait, to] : cases) {
        names.way = way;
        ASSERT_EQ(launch({"--reg-mode", "1", "--domain", "pbx.example.invalid"}),
                  dolcan::start_result::running);
        app().resolver.name_servers = {names.address()};
        const milliseconds start = clock.elapsed();
        clock.settle();
        EXPECT_EQ(peer.request("OPTIONS").final_status(), 200) << to;
        EXPECT_EQ(clock.elapsed(), start) << to;
        if (wait > 0s) {
            EXPECT_FALSE(peer.has("REGISTER")) << to;
            clock.advance(wait);
            names.release();
            clock.settle();
        }
        const sip_text request = peer.take("REGISTER");
        EXPECT_EQ(request.header("To"), to);
        EXPECT_EQ(request.time, start + wait) << to;
    }

    // Registered, the phone asks again once it has forgotten the address. A logout overtakes the
    // refresh that waits for it, and only the logout goes.
    names.way = scripted_name_server::manner::answers;
    peer.automatic["REGISTER"] = 200;
    ASSERT_EQ(launch({"--reg-mode", "1", "--domain", "pbx.example.invalid"}),
              dolcan::start_result::running);
    app().resolver.name_servers = {names.address()};
    const int queries = names.queries;
    clock.settle();
    names.release();
    for (int refresh = 0; names.queries == queries + 1 && refresh < 30; ++refresh)
        clock.advance(150s);
    ASSERT_EQ(names.queries, queries + 2);
    peer.take_all();
    ui.send(":logout");
    names.release();
    clock.settle();
    EXPECT_THAT(peer.take("REGISTER").header("Contact"), HasSubstr("expires=0"));
    EXPECT_FALSE(peer.has("REGISTER"));
}

TEST_F(Registration, OnlyADateThatParsesSetsTheClock)
{
    const auto log_of_answer = [&](const sip_text& request, const std::string& date) {
        testing::internal::CaptureStderr();
        peer.respond(request, 200, {{"Date: " + date}});
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_THAT(
        log_of_answer(first_register({"--update-systime"}), "Sat, 13 Nov 2010 23:29:00 GMT"),
        HasSubstr("not set to 1289690940"));
    EXPECT_THAT(log_of_answer(register_after(150s), "Sat, 13 Nov"), Not(HasSubstr("not set to")));
}

} // namespace
} // namespace pvx::test
