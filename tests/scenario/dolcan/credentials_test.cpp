// Answering challenges, against a registrar that reckons every digest itself, and what the phone
// does when its credentials are refused or the server asks it to come back later.
#include "common/format.h"
#include "tests/scenario/dolcan/support/registrar.h"

#include <set>

namespace pvx::test {
namespace {

using messages = std::vector<std::string>;

// The rest goes in right behind the closing quote of the nonce, so it must be empty or start with
// its own comma.
std::string challenge(std::string_view header, std::string_view nonce, std::string_view rest)
{
    return format(R"(%s: Digest realm="pbx", nonce="%s"%s)", header, nonce, rest);
}

// The default offers qop "auth" and names no algorithm, which by the standard means MD5.
std::string by_server(std::string_view nonce, std::string_view rest = R"(, qop="auth")")
{
    return challenge("WWW-Authenticate", nonce, rest);
}

using Credentials = RegistrarScenario;

struct digest_case {
    std::string name;
    int status;
    std::vector<std::string> challenges;
    // The spelling is that of the challenge, so "md5-sess" comes back in lower case, and an empty
    // string means that the credentials must name none.
    std::string algorithm; // that the credentials name, and were computed with
    std::string qop;
};

// In every row "n1" is the nonce of the challenge that must be answered, and "s1" that of one that
// must be passed over. That lets one check of the nonce serve for all of them. Basic has no nonce
// at all.
const digest_case digest_cases[] = {
    {"Md5WithQop", 401, {by_server("n1", R"(, qop="auth", algorithm=MD5)")}, "MD5", "auth"},
    {"Md5WithoutQop", 401, {by_server("n1", ", algorithm=MD5")}, "MD5", ""},
    {"Md5SessWithQop",
     401,
     {by_server("n1", R"(, qop="auth", algorithm=MD5-sess)")},
     "MD5-sess",
     "auth"},
    {"Md5SessWithoutQop", 401, {by_server("n1", ", algorithm=md5-sess")}, "md5-sess", ""},
    {"NoAlgorithmAuthBeforeAuthInt",
     401,
     {by_server("n1", R"(, qop="auth,auth-int")")},
     "",
     "auth"},
    {"NoAlgorithmAuthIntOnly", 401, {by_server("n1", R"(, qop="auth-int")")}, "", "auth-int"},
    {"Sha256ThenMd5",
     401,
     {by_server("s1", R"(, qop="auth", algorithm=SHA-256)"),
      by_server("n1", R"(, qop="auth", algorithm=MD5)")},
     "MD5",
     "auth"},
    {"BasicThenMd5",
     401,
     {R"(WWW-Authenticate: Basic realm="pbx")", by_server("n1", R"(, qop="auth", algorithm=MD5)")},
     "MD5",
     "auth"},
    {"ProxySha512ThenNone",
     407,
     {challenge("Proxy-Authenticate", "s1", ", algorithm=SHA-512-256"),
      challenge("Proxy-Authenticate", "n1", "")},
     "",
     ""},
};

class DigestForm : public Credentials, public testing::WithParamInterface<digest_case> {};

TEST_P(DigestForm, RegistersWithTheFirstChallengeThatItComputes)
{
    const digest_case& form = GetParam();
    peer.respond(first_register(), form.status, {form.challenges});
    const sip_text second = peer.take("REGISTER");
    // A 401 is answered in Authorization and a 407 in Proxy-Authorization; credentials in the
    // other header would not be found.
    const std::string credentials =
        checked(second, form.status == 401 ? "Authorization" : "Proxy-Authorization");
    EXPECT_EQ(parameter_of(credentials, "nonce"), "n1");
    EXPECT_EQ(parameter_of(credentials, "algorithm"), form.algorithm);
    EXPECT_EQ(parameter_of(credentials, "qop"), form.qop);
    peer.respond(second, 200);
    EXPECT_THAT(ui.messages(), Contains("SVRD0"));
}

INSTANTIATE_TEST_SUITE_P(EachChallenge, DigestForm, testing::ValuesIn(digest_cases),
                         [](const auto& each) { return each.param.name; });

TEST_F(Credentials, NonceCountGrowsWithEachReuseAndEachCnonceIsNew)
{
    sip_text request = first_register({"--reg-mode", "1"});
    peer.respond(request, 401, {{by_server("n1")}});
    std::set<std::string> cnonces;
    const struct {
        std::string nonce;
        std::string count;
        // Zero stands for the request that follows the challenge at once. The others are
        // refreshes, due after 150 s, half of the 300 s lifetime.
        seconds after;
    } uses[] = {{"n1", "00000001", 0s}, {"n1", "00000002", 150s}, {"n1", "00000003", 150s}};
    for (const auto& [nonce, count, after] : uses) {
        request = after == 0s ? peer.take("REGISTER") : register_after(after);
        const std::string credentials = checked(request);
        EXPECT_EQ(parameter_of(credentials, "nonce"), nonce);
        EXPECT_EQ(parameter_of(credentials, "nc"), count);
        cnonces.insert(parameter_of(credentials, "cnonce"));
        peer.respond(request, 200);
    }

    // Within the same second, and with a new nonce that starts counting again.
    request = register_after(150s);
    // The server drops the old nonce in the middle of its use. The count belongs to the nonce and
    // not to the phone, so it goes from 3 on n1 back to 1 on n2.
    peer.respond(request, 401, {{by_server("n2", R"(, qop="auth", stale=true)")}});
    const std::string credentials = checked(peer.take("REGISTER"));
    EXPECT_EQ(parameter_of(credentials, "nonce"), "n2");
    EXPECT_EQ(parameter_of(credentials, "nc"), "00000001");
    cnonces.insert(parameter_of(credentials, "cnonce"));
    // A set drops duplicates, so a size of 4 proves that the three uses of n1 and the one of n2
    // each had a cnonce of their own.
    EXPECT_THAT(cnonces, SizeIs(4));
    EXPECT_THAT(*cnonces.begin(), testing::MatchesRegex("[0-9a-f]{16}"));
}

TEST_F(Credentials, StaleNonceIsAnsweredAtOnce)
{
    peer.respond(first_register(), 401, {{by_server("n1")}});
    const sip_text second = peer.take("REGISTER");
    checked(second);
    // A second 401 would normally mean a wrong password. The stale flag, read in either case, says
    // that only the nonce was too old, so the phone must try again without any wait.
    peer.respond(second, 401, {{by_server("n2", R"(, qop="auth", stale=TRUE)")}});
    const sip_text third = peer.take("REGISTER");
    EXPECT_EQ(parameter_of(checked(third), "nonce"), "n2");
    peer.respond(third, 200);
    EXPECT_THAT(ui.messages(), Contains("SVRD0"));
}

TEST_F(Credentials, RefusedPasswordWaitsEverLongerUntilThePasswordChanges)
{
    sip_text request = first_register({"-p", "wrong"});
    // The wait doubles from 60 s with each refusal and stops at the lifetime: after 240 s would
    // come 480 s, which is cut to 300 s.
    for (seconds wait : {60s, 120s, 240s, 300s, 300s}) {
        peer.respond(request, 401, {{by_server("n1")}});
        const sip_text answered = peer.take("REGISTER");
        // The password is wrong on purpose, so the response must differ from the one that the
        // right password gives. The helper checked() expects a match and cannot be used here.
        EXPECT_NE(parameter_of(answered.header("Authorization"), "response"),
                  expected_response(answered.header("Authorization"), answered));
        // This 401 carries no stale flag although the request had credentials, and so it counts as
        // a refusal.
        peer.respond(answered, 401, {{by_server("n2")}});
        request = register_after(wait);
        // The attempt after a wait starts afresh, without credentials from the refused round,
        // which is why each turn of the loop opens with a new challenge.
        EXPECT_EQ(request.header("Authorization"), "");
    }

    // New settings reach the phone as it starts again, which is at once.
    ui.clear();
    // Starting without "-p" brings back the right password, and the 300 s wait reached above does
    // not carry over.
    peer.respond(first_register(), 401, {{by_server("n3")}});
    const sip_text right = peer.take("REGISTER");
    checked(right);
    peer.respond(right, 200);
    EXPECT_THAT(ui.messages(), Contains("SVRD0"));
}

struct account_refusal_case {
    std::string name;
    int status; // to every REGISTER with credentials
    std::vector<std::string> headers;
    int quick_answers; // that come at once before the phone takes it as a refusal
};

// Retry-After: 5 must not shorten the first wait of 60 s. In the last row the phone answers four
// stale challenges at once and takes the fifth as a refusal, so a server that calls every nonce
// stale cannot keep it sending without pause.
const account_refusal_case account_refusal_cases[] = {
    {"Forbidden", 403, {}, 0},
    {"NotFound", 404, {}, 0},
    {"Declined", 603, {}, 0},
    {"ForbiddenSoonerThanAsked", 403, {"Retry-After: 5"}, 0},
    {"StaleForEver", 401, {by_server("n2", R"(, qop="auth", stale=true)")}, 4},
};

class RefusedAccount : public Credentials,
                       public testing::WithParamInterface<account_refusal_case> {};

TEST_P(RefusedAccount, IsTriedEverMoreSlowlyUpToTheLifetime)
{
    const account_refusal_case& refusal = GetParam();
    sip_text request = first_register();
    for (seconds wait : {60s, 120s, 240s, 300s, 300s}) {
        peer.respond(request, 401, {{by_server("n1")}});
        sip_text answered = peer.take("REGISTER");
        // Each of these answers draws another REGISTER immediately. For the rows with a count of 0
        // the loop is skipped, and the first answer to the credentials is already the refusal.
        for (int quick = 0; quick < refusal.quick_answers; ++quick) {
            peer.respond(answered, refusal.status, {refusal.headers});
            answered = peer.take("REGISTER");
        }
        checked(answered);
        peer.respond(answered, refusal.status, {refusal.headers});
        request = register_after(wait);
        EXPECT_EQ(request.header("Authorization"), "");
    }
}

INSTANTIATE_TEST_SUITE_P(EachAnswer, RefusedAccount, testing::ValuesIn(account_refusal_cases),
                         [](const auto& each) { return each.param.name; });

struct second_number_case {
    std::string name;
    int status; // to the credentials of the second number
    std::vector<std::string> headers;
    std::vector<seconds> waits; // before each of its next REGISTERs
};

// A refused account waits longer each time, but a wait that the server named stays as it was: 50 s
// and again 50 s.
const second_number_case second_number_cases[] = {
    {"WrongPassword", 401, {by_server("n2")}, {60s, 120s}},
    {"Forbidden", 403, {}, {60s, 120s}},
    {"RetryAfter", 503, {"Retry-After: 50"}, {50s, 50s}},
};

class SecondNumber : public Credentials, public testing::WithParamInterface<second_number_case> {};

TEST_P(SecondNumber, WaitsForItsOwnTimeWhileTheFirstRefreshes)
{
    const second_number_case& refusal = GetParam();
    const auto user = [](const sip_text& request) { return uri_of(request.header("To")); };
    // It takes two answers to refuse a number: the 401 draws out the credentials, and the status
    // under test then turns them down.
    const auto refuse = [&](const sip_text& request) {
        EXPECT_EQ(user(request), "sip:102@127.0.0.1");
        peer.respond(request, 401, {{by_server("n1")}});
        peer.respond(peer.take("REGISTER"), refusal.status, {refusal.headers});
    };
    const sip_text first =
        first_register({"--mul-num", "--u2", "102", "--l2", "102", "--p2", "secret", "-e", "160"});
    ASSERT_EQ(user(first), "sip:101@127.0.0.1");
    peer.respond(first, 200);
    refuse(peer.take("REGISTER"));

    constexpr seconds refresh_interval = 80s; // half the lifetime
    seconds now = 0s;
    seconds refresh = refresh_interval;
    // Times count from the first refusal. With waits of 60 s and 120 s the second number is due at
    // 60 and 180, and the first refreshes alone at 80 and 160, so the last step is only 20 s. With
    // 50 s twice, it is due at 50 and 100, with one refresh at 80 between them.
    for (seconds wait : refusal.waits) {
        const seconds due = now + wait;
        for (; refresh < due; refresh += refresh_interval) {
            const sip_text alone = register_after(refresh - now);
            now = refresh;
            EXPECT_EQ(user(alone), "sip:101@127.0.0.1");
            peer.respond(alone, 200);
        }
        refuse(register_after(due - now));
        now = due;
    }
}

INSTANTIATE_TEST_SUITE_P(EachRefusal, SecondNumber, testing::ValuesIn(second_number_cases),
                         [](const auto& each) { return each.param.name; });

TEST_F(Credentials, LoginAfterARefusalRegistersAtOnceAndWaitsAnewAfterTheNext)
{
    add_account(2, "101", peer);
    add_account(3, "102", peer);
    sip_text first = first_register({"--syscfg", "--mul-svr"});
    sip_text refused = peer.take("REGISTER");
    // The two accounts may register in either order, so they are sorted by number before one is
    // accepted and the other refused.
    if (first.header("To").find("102") != std::string::npos)
        std::swap(first, refused);
    peer.respond(first, 200);
    ui.clear();
    const auto refuse = [&](const sip_text& request) {
        peer.respond(request, 401, {{by_server("n1")}});
        peer.respond(peer.take("REGISTER"), 401, {{by_server("n2")}});
    };
    refuse(refused);
    EXPECT_THAT(ui.take(), ElementsAre("RSIP3"));
    // This second refusal in a row would make the next wait 120 s, and a third one 240 s.
    refuse(register_after(60s));

    ui.send(":logout");
    // Logging out sends a REGISTER for each of the two accounts, and both need an answer before
    // the login.
    for (int account = 0; account < 2; ++account)
        peer.respond(peer.take("REGISTER"), 200);
    ui.send(":login");
    peer.respond(peer.take("REGISTER"), 200);
    const sip_text again = peer.take("REGISTER");
    EXPECT_EQ(uri_of(again.header("To")), "sip:102@127.0.0.1");
    refuse(again);
    // The wait is 60 s again and not 240 s, which shows that the login cleared the count of
    // refusals.
    EXPECT_EQ(uri_of(register_after(60s).header("To")), "sip:102@127.0.0.1");
}

TEST_F(Credentials, ChallengeInNoAlgorithmOfOursIsARefusal)
{
    const sip_text request = first_register();
    testing::internal::CaptureStderr();
    peer.respond(request, 401,
                 {{by_server("s1", ", algorithm=SHA-256"), R"(WWW-Authenticate: Basic realm="pbx")",
                   by_server("s2", ", algorithm=SHA-512-256")}});
    // A challenge that names no algorithm is listed by its scheme, as Basic is here, and the list
    // keeps the order in which the challenges came.
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("algorithms offered: SHA-256, Basic, SHA-512-256"));
    // There was nothing to answer with, yet the phone waits the same 60 s as after a refused
    // password.
    EXPECT_EQ(register_after(60s).header("Authorization"), "");
}

struct refusal_case {
    std::string name;
    dolcan_rig::options options;
    messages shown; // once the refresh is refused
};

std::string state(const std::string& name, const std::string& body = "")
{
    // The body is followed by two line ends of its own, so with an empty body three stand in a row
    // after the name.
    return "STATE CCP/1.0\nphone-state: " + name + '\n' + body + "\n\n";
}

const refusal_case refusal_cases[] = {
    {"Default", {}, {"RSIP"}},
    {"Old", {"--oldui"}, {"FAIL"}},
    {"New", {"--newui"}, {state("IDLE-ERROR")}},
    {"NewInMode2", {"--newui", "--mode", "2"}, {state("REGISTRY-FAIL")}},
    {"LoginLogout", {"--login-logout"}, {"RSIP", "REAUTH"}},
    {"MultiServer", {"--mul-svr"}, {"RSIP0", "RSIP"}},
};

class RefusedRegistration : public Credentials, public testing::WithParamInterface<refusal_case> {};

TEST_P(RefusedRegistration, IsShownAsAFailedOne)
{
    start(GetParam().options);
    // The first registration has to succeed, so the automatic answer goes only after start(), in
    // time for the refresh at 150 s.
    peer.automatic.erase("REGISTER");
    clock.advance(150s);
    peer.respond(peer.take("REGISTER"), 401, {{by_server("n1")}});
    peer.respond(peer.take("REGISTER"), 401, {{by_server("n2")}});
    // The whole list is compared, so a message too many or in another order fails as well.
    EXPECT_EQ(ui.messages(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(EachDialect, RefusedRegistration, testing::ValuesIn(refusal_cases),
                         [](const auto& each) { return each.param.name; });

struct lapse_case {
    std::string name;
    dolcan_rig::options options;
    std::vector<std::string> headers; // of the 503 to the refresh
    messages shown;                   // once the granted time has run out
};

// In the last row the server asks for 20 s when only 15 s of the registration are left, so the
// lapse must be shown before the next attempt.
const lapse_case lapse_cases[] = {
    {"Default", {}, {}, {"RSIP"}},
    {"Old", {"--oldui"}, {}, {"FAIL"}},
    {"New", {"--newui"}, {}, {state("IDLE-ERROR")}},
    {"NewInMode2", {"--newui", "--mode", "2"}, {}, {state("REGISTRY-FAIL")}},
    {"MultiServer", {"--mul-svr"}, {}, {"RSIP0", "RSIP"}},
    {"RetryAfterBeyondTheLapse", {}, {"Retry-After: 20"}, {"RSIP"}},
};

class LapsedRegistration : public Credentials, public testing::WithParamInterface<lapse_case> {};

TEST_P(LapsedRegistration, IsShownWhenTheGrantedTimeRunsOut)
{
    const lapse_case& lapse = GetParam();
    dolcan_rig::options with_lifetime = lapse.options;
    with_lifetime.insert(with_lifetime.end(), {"-e", "30"});
    start(with_lifetime);
    peer.automatic.erase("REGISTER");
    peer.respond(register_after(14s), 200); // which grants another 30 s
    // This refresh fails halfway through the 30 s just granted. The registration itself still
    // holds for another 15 s.
    peer.respond(register_after(15s), 503, {lapse.headers});
    // Attempts made during those 15 s are turned down too; one that succeeded would renew the
    // registration and there would be no lapse to show.
    peer.automatic["REGISTER"] = 503;
    ui.clear();
    // The clock stops 10 ms short of the end to show that the failed refresh alone tells the user
    // nothing, and the next step reaches the end exactly.
    clock.advance(15s - 10ms);
    EXPECT_THAT(ui.take(), IsEmpty());
    clock.advance(10ms);
    EXPECT_EQ(ui.take(), lapse.shown);
}

INSTANTIATE_TEST_SUITE_P(EachDialect, LapsedRegistration, testing::ValuesIn(lapse_cases),
                         [](const auto& each) { return each.param.name; });

TEST_F(Credentials, RefusedInviteAndByeAnswerTheChallengeThatTheyCompute)
{
    start();
    // The BYE would otherwise be accepted automatically and never challenged.
    peer.automatic.erase("BYE");
    const std::vector<std::string> challenges = {
        challenge("Proxy-Authenticate", "s1", R"(, qop="auth", algorithm=SHA-256)"),
        challenge("Proxy-Authenticate", "n1", R"(, qop="auth", algorithm=MD5)")};
    peer_call call = place_call();
    call.respond(407, {challenges});
    const sip_text invite = call.take("INVITE");
    EXPECT_EQ(parameter_of(checked(invite, "Proxy-Authorization"), "algorithm"), "MD5");
    call.ring();
    call.answer();
    ui.hang_up();
    const sip_text bye = call.take("BYE");
    // The BYE gets the same pair of challenges as the INVITE, so it too has to pass over SHA-256
    // and answer n1.
    peer.respond(bye, 407, {challenges});
    EXPECT_EQ(parameter_of(checked(call.take("BYE"), "Proxy-Authorization"), "nonce"), "n1");
}

TEST_F(Credentials, DigestForIntegrityHashesTheInvitesBodyAsSent)
{
    start();
    peer_call call = place_call();
    call.respond(407, {{challenge("Proxy-Authenticate", "n1", R"(, qop="auth-int")")}});
    const sip_text invite = call.take("INVITE");
    // With "auth-int" the digest also covers a hash of the body. The body must hold the SDP for
    // the check below to say anything about that.
    ASSERT_THAT(invite.body(), HasSubstr("m=audio"));
    EXPECT_EQ(parameter_of(checked(invite, "Proxy-Authorization"), "qop"), "auth-int");
}

TEST_F(Credentials, InviteChallengedInNoAlgorithmOfOursFails)
{
    start();
    peer_call call = place_call();
    call.respond(407, {{challenge("Proxy-Authenticate", "s1", ", algorithm=SHA-256")}});
    // No second INVITE may follow, since the phone has no credentials to put in it; the line goes
    // to the busy state instead.
    EXPECT_FALSE(call.has("INVITE"));
    EXPECT_EQ(line().state, dolcan::line_state::remote_busy);
}

struct retry_case {
    std::string name;
    int status;
    std::vector<std::string> headers;
    seconds wait;
};

// The phone takes the server's time when it can: the comment and the duration after 45 are
// ignored, 18000 s is cut to the lifetime of 300 s, and 0 counts as no time at all and gives the
// default of 10 s. For a 423, Retry-After sets the wait and Min-Expires does not.
const retry_case retry_cases[] = {
    {"UnavailableWithRetryAfter", 503, {"Retry-After: 30"}, 30s},
    {"UnavailableWithout", 503, {}, 10s},
    {"ErrorWithCommentAndDuration", 500, {"Retry-After: 45 (maintenance);duration=600"}, 45s},
    {"LongerThanTheLifetime", 480, {"Retry-After: 18000"}, 300s},
    {"BusyEverywhere", 600, {"Retry-After: 20"}, 20s},
    {"IntervalTooBrief", 423, {"Min-Expires: 600", "Retry-After: 25"}, 25s},
    {"ZeroIsNone", 503, {"Retry-After: 0"}, 10s},
};

class RetryAfter : public Credentials, public testing::WithParamInterface<retry_case> {};

TEST_P(RetryAfter, NextRegisterComesWhenTheServerAsks)
{
    const retry_case& refusal = GetParam();
    sip_text request = first_register();
    // Two rounds show that this wait does not grow, unlike the one after refused credentials.
    for (int time = 0; time < 2; ++time) {
        peer.respond(request, refusal.status, {refusal.headers});
        request = register_after(refusal.wait);
    }
    peer.respond(request, 200);
    EXPECT_THAT(ui.messages(), Contains("SVRD0"));
}

INSTANTIATE_TEST_SUITE_P(EachAnswer, RetryAfter, testing::ValuesIn(retry_cases),
                         [](const auto& each) { return each.param.name; });

} // namespace
} // namespace pvx::test
