// The request that answers a challenge, as a server that checks its credentials sees it: their uri
// is the Request-URI of the start line, and a REGISTER sent again is the challenged one with the
// next CSeq.
#include "common/format.h"
#include "tests/scenario/dolcan/support/registrar.h"

namespace pvx::test {
namespace {

/// The address of the peer in place of each "PEER".
std::string at_peer(std::string text, const scripted_peer& peer)
{
    // Each search resumes at the text just put in, so the loop ends because an address does not
    // itself contain "PEER". "sip:200@PEER;transport=udp" keeps all that stands around the mark.
    for (std::size_t at = text.find("PEER"); at != std::string::npos; at = text.find("PEER", at))
        text.replace(at, 4, peer.address());
    return text;
}

// The list is taken by value, so the entries of the constant tables keep their marks and each run
// fills in the address of its own peer.
std::vector<std::string> at_peer(std::vector<std::string> texts, const scripted_peer& peer)
{
    for (std::string& text : texts)
        text = at_peer(std::move(text), peer);
    return texts;
}

// The header follows the status: 401 gives WWW-Authenticate, any other status Proxy-Authenticate.
// `rest` is put straight after the last parameter, so it has to bring its own comma, as ",
// stale=true" does.
std::string challenge_of(int status, std::string_view nonce, std::string_view rest = "")
{
    return format(R"(%s: Digest realm="pbx", nonce="%s", qop="auth"%s)",
                  status == 401 ? "WWW-Authenticate" : "Proxy-Authenticate", nonce, rest);
}

// Counterpart of challenge_of: a 401 is answered in Authorization, a 407 in Proxy-Authorization.
// Both functions have to branch alike, or the check would look for credentials in the wrong
// header.
std::string_view credentials_for(int status)
{
    return status == 401 ? "Authorization" : "Proxy-Authorization";
}

using DigestScenario = RegistrarScenario;

// The address of the peer is known only at run time, so options, answer and uri may hold "PEER",
// which the test replaces. The number dialled goes in as it stands.
struct uri_case {
    std::string name;
    dolcan_rig::options options;
    std::string dialled;
    std::vector<std::string> answer; // header lines of the 200 that opens the dialog
    std::string method;              // that is challenged: "INVITE", "re-INVITE" or "BYE"
    int status;
    std::string uri; // the Request-URI with which the phone sends that request
    // Settings that the phone finds in its store when it starts; most cases need none.
    std::map<std::string, std::string> store = {};
};

// The two router cases differ in ";lr" alone. With it the request keeps the Contact as its URI and
// the route goes into a header; without it the route itself becomes the Request-URI, here
// "sip:PEER", and the Contact is no longer what the digest has to name.
const uri_case uri_cases[] = {
    {"InviteToTheProxy", {}, "200", {}, "INVITE", 407, "sip:200@PEER;transport=udp"},
    {"InviteToAHostAndPortThroughTheOutboundProxy",
     {"--obdproxy", "PEER"},
     "bob@192.0.2.20:5070",
     {},
     "INVITE",
     401,
     "sip:bob@192.0.2.20:5070;transport=udp"},
    {"ByeToAContactWithParameters",
     {},
     "200",
     {"Contact: <sip:200@PEER;transport=udp;user=phone>"},
     "BYE",
     401,
     "sip:200@PEER;transport=udp;user=phone"},
    {"ByeThroughALooseRouter",
     {},
     "200",
     {"Contact: <sip:alice@192.0.2.20:5070;transport=udp;ob>", "Record-Route: <sip:PEER;lr>"},
     "BYE",
     407,
     "sip:alice@192.0.2.20:5070;transport=udp;ob"},
    {"ByeThroughAStrictRouter",
     {},
     "200",
     {"Contact: <sip:alice@192.0.2.20:5070;transport=udp>", "Record-Route: <sip:PEER>"},
     "BYE",
     407,
     "sip:PEER"},
    {"ByeToAContactWithAPoundLeftUnescaped",
     {},
     "200",
     {"Contact: <sip:*97#@PEER;user=phone>"},
     "BYE",
     401,
     "sip:*97#@PEER;user=phone",
     {{"SIP_MSG_POUND_AS_POUND", "1"}}},
    {"ReinviteToAContactWithParameters",
     {},
     "200",
     {"Contact: <sip:200@PEER;user=phone>"},
     "re-INVITE",
     407,
     "sip:200@PEER;user=phone;transport=udp"},
};

class DigestUri : public DigestScenario, public testing::WithParamInterface<uri_case> {};

TEST_P(DigestUri, IsTheRequestUriAsSent)
{
    const uri_case& form = GetParam();
    store.insert(form.store.begin(), form.store.end());
    start(at_peer(form.options, peer));
    // Without this entry the peer gives no answer of its own to the method, which leaves the first
    // request open for the challenge below.
    peer.automatic.erase(form.method);
    const std::vector<std::string> answer = at_peer(form.answer, peer);
    peer_call call = place_call(form.dialled);
    // Used up to twice: it opens the dialog, and it answers the repeated INVITE or re-INVITE,
    // which needs a session description too. A BYE gets a bare 200.
    const sip_extras opening = {answer, call.sdp()};
    // A challenged INVITE has to stay unanswered until the challenge. In the other cases this 200
    // carries the Contact and Record-Route from which the phone derives the URI of its next
    // request.
    if (form.method != "INVITE")
        call.respond(200, opening);
    if (form.method == "re-INVITE")
        ui.send(":hold");
    else if (form.method == "BYE")
        ui.hang_up();

    // The call already holds its opening INVITE, whereas a BYE or re-INVITE has only now been
    // caused by the user and must be taken from the peer.
    const sip_text first = form.method == "INVITE" ? call.invite() : call.take(form.method);
    peer.respond(first, form.status, {{challenge_of(form.status, "n1")}});
    const sip_text again = call.take(form.method);
    EXPECT_EQ(again.uri(), at_peer(form.uri, peer));
    // The repeat is a new transaction in the same call, so its CSeq goes up by exactly one: a
    // challenged 2 comes back as 3.
    EXPECT_EQ(again.cseq(), first.cseq() + 1);
    checked(again, credentials_for(form.status));
    peer.respond(again, 200, form.method == "BYE" ? sip_extras{} : opening);
}

INSTANTIATE_TEST_SUITE_P(EachRequest, DigestUri, testing::ValuesIn(uri_cases),
                         [](const auto& each) { return each.param.name; });

struct register_case {
    std::string name;
    dolcan_rig::options options;
    // Their number is the number of repeats: two challenges make three REGISTER requests, the last
    // of which is accepted.
    std::vector<std::string> challenges; // in turn, each to the REGISTER before
    int status;
};

// In the stale case the second challenge brings the new nonce "n2". The phone has to answer it
// once more with the same credentials instead of giving up as if the password had been refused.
const register_case register_cases[] = {
    {"ByTheServer", {}, {challenge_of(401, "n1")}, 401},
    {"ByAProxy", {}, {challenge_of(407, "n1")}, 407},
    {"WithADisplayName", {"-n", "Alice"}, {challenge_of(401, "n1")}, 401},
    {"AgainWithAStaleNonce",
     {},
     {challenge_of(401, "n1"), challenge_of(401, "n2", ", stale=true")},
     401},
    {"InProviderModeThatBindsOnceChallenged", {"--pmode", "1"}, {challenge_of(401, "n1")}, 401},
};

class RegisterAgain : public DigestScenario, public testing::WithParamInterface<register_case> {};

TEST_P(RegisterAgain, IsTheChallengedRequestWithTheNextCseq)
{
    const register_case& form = GetParam();
    const sip_text first = first_register(form.options);
    // `request` moves on with each round while `first` stays. The identity of the registration is
    // thus compared with the very first REGISTER, and the CSeq with the one just challenged.
    sip_text request = first;
    for (const std::string& challenge : form.challenges) {
        peer.respond(request, form.status, {{challenge}});
        const sip_text again = peer.take("REGISTER");
        // Whole header values are compared, so a fresh tag in From would fail here as much as a
        // new Call-ID.
        for (const char* header : {"From", "To", "Call-ID"})
            EXPECT_EQ(again.header(header), first.header(header)) << header;
        EXPECT_EQ(again.cseq(), request.cseq() + 1);
        checked(again, credentials_for(form.status));
        request = again;
    }
    // Answers the last repeat, not the first request; only then may the user interface be told
    // that the line is registered.
    peer.respond(request, 200);
    EXPECT_THAT(ui.messages(), Contains("SVRD0"));
}

INSTANTIATE_TEST_SUITE_P(EachChallenge, RegisterAgain, testing::ValuesIn(register_cases),
                         [](const auto& each) { return each.param.name; });

} // namespace
} // namespace pvx::test
