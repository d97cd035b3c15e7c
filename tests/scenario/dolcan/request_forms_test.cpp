// What the requests of a call look like, where they go, and how they are repeated.
#include "common/format.h"
#include "tests/scenario/dolcan/support/scenario.h"

namespace pvx::test {
namespace {

// The same nonce serves for all challenges here, so a request that is challenged twice meets an
// identical challenge the second time.
const sip_extras proxy_challenge{{R"(Proxy-Authenticate: Digest realm="pbx", nonce="n1")"}};

std::string loose_route(const scripted_peer& proxy)
{
    return format("<sip:%s;lr>", proxy.address());
}

/// The repeat of a challenged request differs in nothing but these.
void expect_repeat(const sip_text& repeated, const sip_text& first)
{
    // The higher number and the new branch make the repeat a transaction of its own. Exactly one
    // Proxy-Authorization is allowed, so after a second challenge the new credentials must replace
    // the old ones and not join them. Headers are compared as lists, which also fixes the order of
    // Route, and one that is missing from both messages counts as equal.
    EXPECT_EQ(repeated.cseq(), first.cseq() + 1);
    EXPECT_NE(repeated.branch(), first.branch());
    EXPECT_THAT(repeated.headers("Proxy-Authorization"), SizeIs(1));
    EXPECT_EQ(repeated.start_line(), first.start_line());
    EXPECT_EQ(repeated.body(), first.body());
    for (const char* name : {"From", "To", "Call-ID", "Route", "Contact", "Replaces"})
        EXPECT_EQ(repeated.headers(name), first.headers(name)) << name;
}

using RequestForms = Scenario;

TEST_F(RequestForms, InviteNamesBothPartiesAndItsCancelAndAckMatchIt)
{
    start({"-n", "Ann", "--domain", "example.org"});
    peer_call cancelled = place_call("200");
    const sip_text invite = cancelled.invite();
    EXPECT_EQ(invite.uri(), format("sip:200@%s;transport=udp", peer.address()));
    EXPECT_EQ(invite.header("To"), format("<sip:200@%s>", peer.address()));
    EXPECT_THAT(
        invite.header("From"),
        StartsWith(format(R"("Ann" <sip:101@example.org:%d;user=phone>;tag=)", peer.port())));
    EXPECT_EQ(invite.header("Contact"), format("<sip:101@%s>", to_string(peer.phone)));
    EXPECT_EQ(invite.header("CSeq"), "2 INVITE");
    EXPECT_EQ(invite.header("Max-Forwards"), "30");
    EXPECT_THAT(invite.header("Via"), HasSubstr(";rport;branch=z9hG4bK"));
    EXPECT_THAT(invite.header("Allow"), StartsWith("INVITE, ACK, BYE"));

    // A CANCEL may not go out before the INVITE has had a provisional response, so the peer rings
    // before the user hangs up.
    cancelled.ring();
    ui.hang_up();
    const sip_text cancel = cancelled.take("CANCEL");
    // The peer finds the INVITE to cancel by these fields: the same URI, the same topmost Via with
    // its branch, and the same sequence number under another method.
    EXPECT_EQ(cancel.uri(), invite.uri());
    EXPECT_EQ(cancel.header("CSeq"), "2 CANCEL");
    for (const char* name : {"Via", "From", "To"})
        EXPECT_EQ(cancel.header(name), invite.header(name));

    peer_call answered = place_call();
    answered.answer();
    const sip_text ack = answered.take("ACK");
    EXPECT_EQ(ack.uri(), "sip:peer@" + peer.address());
    // The second call takes the next number after the first, 3 after 2, and its ACK repeats the
    // number of the INVITE. The URI now comes from the Contact in the peer's answer and no longer
    // from what was dialled.
    EXPECT_EQ(ack.header("CSeq"), "3 ACK");
    EXPECT_EQ(ack.branch(), answered.invite().branch());
    EXPECT_EQ(ack.to_tag(), answered.peer_tag());
}

TEST_F(RequestForms, ChosenIdentityServesOneCall)
{
    start({"--domain", "example.org"});
    // Hangs up right after the INVITE, so the next number starts a new call and shows whether the
    // identity chosen for the last one is still around.
    const auto invite_to = [&](std::string_view number) {
        const sip_text invite = place_call(number).invite();
        ui.hang_up();
        return invite;
    };
    ui.send("PNUM 555");
    ui.send("RPID Sales");
    const sip_text chosen = invite_to("200");
    EXPECT_THAT(chosen.header("From"), StartsWith("<sip:555@example.org"));
    EXPECT_EQ(chosen.header("Remote-Party-ID"),
              R"("Sales"<sip:555@example.org>;party=calling;screen=no;privacy=off)");

    // The leading underscore asks for an anonymous call. The chosen number and name must be gone
    // by then, while the Contact keeps the real number so that the peer can still reach the phone.
    const sip_text anonymous = invite_to("_200");
    EXPECT_THAT(anonymous.header("From"), StartsWith("Anonymous <sip:anonymous@example.org>;tag="));
    EXPECT_THAT(anonymous.header("Contact"), StartsWith("<sip:101@"));
    EXPECT_EQ(anonymous.header("Remote-Party-ID"), "");
}

TEST_F(RequestForms, NoTextFromOutsideStartsAHeader)
{
    // Feeds the same text with a line break through options, user commands and a dialled address.
    // Some use a bare CR and the address has its break escaped as %0D%0A, so a check for the plain
    // pair alone would not be enough.
    const std::string evil = "x\r\nEvil: 1";
    start({"-n", evil, "-l", evil, "--agent", evil, "--domain", evil, "-f", evil, "-t", "2"});
    ui.send("MSG 2\rEvil: 1\ntext");
    ui.send("NTF 200 1\rEvil:1");
    ui.send("PNUM " + evil);
    ui.send("RPID " + evil);
    peer_call call = place_call("sip:2%0D%0AEvil@" + peer.address() + "?replaces=x%0D%0AEvil:1");
    call.respond(407, proxy_challenge);
    call.answer();
    EXPECT_EQ(peer.invite().final_status(), 302);

    // Proves that the search below has something to look at: if one of these methods was never
    // sent, its headers would pass without a test.
    for (const char* method : {"REGISTER", "MESSAGE", "NOTIFY", "INVITE", "ACK"})
        EXPECT_THAT(peer.requests(method), Not(IsEmpty())) << method;
    // Upper case on both sides makes the search independent of how the phone may have changed the
    // letters. The word itself may appear inside a value; what it must not do is begin a line.
    for (const sip_text& message : peer.received())
        EXPECT_THAT(to_upper(message.text), Not(testing::ContainsRegex("[\r\n]EVIL")));
}

TEST_F(RequestForms, RouteSetIsFollowedFromEitherEnd)
{
    scripted_peer& near = add_peer();
    start();
    const std::string far = "<sip:10.0.0.9;lr>";

    peer_call outgoing = place_call();
    outgoing.respond(
        200, {{"Record-Route: " + far, "Record-Route: " + loose_route(near)}, outgoing.sdp()});
    ui.hang_up();
    // The caller reads the Record-Route of the answer backwards: far, near becomes near, far. The
    // called side below takes the list from the INVITE as it stands. In both cases the nearest
    // proxy comes first and is where the request is sent.
    EXPECT_THAT(near.take("ACK").headers("Route"), ElementsAre(loose_route(near), far));
    EXPECT_THAT(near.take("BYE").headers("Route"), ElementsAre(loose_route(near), far));

    peer_call incoming =
        peer.invite("101", {{"Record-Route: " + loose_route(near), "Record-Route: " + far}});
    ui.lift();
    EXPECT_THAT(incoming.final_answer().headers("Record-Route"),
                ElementsAre(loose_route(near), far));
    ui.hang_up();
    const sip_text bye = near.take("BYE");
    EXPECT_THAT(bye.headers("Route"), ElementsAre(loose_route(near), far));
    EXPECT_EQ(bye.uri(), "sip:peer@" + peer.address());
}

// A Record-Route without "lr" marks a strict router, which wants its own address as the request
// URI. The peer's contact then moves to the end of Route so as not to get lost.
TEST_F(RequestForms, StrictRouterGetsTheSameRequestEveryTime)
{
    scripted_peer& strict = add_peer();
    strict.automatic.clear();
    start();
    peer.invite("101", {{format("Record-Route: <sip:%s>", strict.address()),
                         "Record-Route: <sip:10.0.0.9>"}});
    ui.lift();
    ui.hang_up();
    // The strict router answers nothing, so the BYE is repeated after 500 ms and again 1 s later.
    // That makes three by 2 s; the next would be due at 3.5 s.
    clock.advance(2s);

    const auto byes = strict.requests("BYE");
    ASSERT_THAT(byes, SizeIs(3));
    EXPECT_EQ(byes[0].uri(), "sip:" + strict.address());
    EXPECT_THAT(byes[0].headers("Route"),
                ElementsAre("<sip:10.0.0.9>", format("<sip:peer@%s>", peer.address())));
    // The rewriting of URI and Route may happen once. Applied again on a repeat, it would move the
    // next route into the URI, and the texts would differ.
    EXPECT_THAT(byes, Each(testing::Field(&sip_text::text, byes[0].text)));
}

TEST_F(RequestForms, EverythingGoesThroughTheOutboundProxyEvenWithoutRouteHeaders)
{
    for (const std::string hidden : {"0", "1"}) {
        start({"-s", "10.0.0.9", "--obdproxy", peer.address(), "-r", hidden});
        peer_call call = place_call("_200");
        call.respond(200, {{"Contact: <sip:200@10.0.0.8>"}, call.sdp()});
        ui.hang_up();
        // The Via names another host, yet the answer has to come back through the proxy. Adding
        // the value of hidden to the branch gives the two rounds different transactions.
        const sip_text answer =
            peer.request("OPTIONS", "101", {{"Via: SIP/2.0/UDP 10.0.0.8;branch=z9hG4bK" + hidden}})
                .final_answer();
        for (const sip_text& message : {peer.requests("REGISTER").back(), call.invite(),
                                        call.take("ACK"), call.take("BYE"), answer})
            EXPECT_EQ(message.header("Route"), hidden == "1" ? "" : loose_route(peer)) << message;
    }
}

TEST_F(RequestForms, PeerToPeerCallGoesToTheDialledAddressAndNothingRegisters)
{
    launch_bare({"--p2p"});
    clock.advance(1s);
    const peer_call call = place_call(format("sip:127*0*0*1@10.0.0.9:%d", peer.port()));
    // The peer never answers, so what remains has to expire by itself. A count of zero afterwards
    // also means that no registration is waiting for a response.
    clock.advance(80s); // past the time-outs of the INVITE and its CANCEL
    EXPECT_EQ(call.invite().uri(), format("sip:127*0*0*1@10.0.0.9:%d;transport=udp", peer.port()));
    EXPECT_EQ(transaction_count(), 0U);
}

TEST_F(RequestForms, IgnoredContactSendsAckAndByeToTheProxy)
{
    start({"--ignore_contact"});
    peer_call call = place_call();
    call.respond(200, {{"Contact: <sip:phone7@10.0.0.8>"}, call.sdp()});
    ui.hang_up();
    // Keeps the user part of the Contact, phone7, and puts the address of the proxy in place of
    // its host.
    EXPECT_EQ(call.take("ACK").uri(), "sip:phone7@" + peer.address());
    EXPECT_EQ(call.take("BYE").uri(), "sip:phone7@" + peer.address());
}

TEST_F(RequestForms, SequenceNumbersRiseInEachCallAndAcksRepeatThem)
{
    start();
    peer_call outgoing = connect_outgoing();
    peer_call incoming = peer.invite();
    for (int swaps = 0; swaps < 5; ++swaps)
        ui.send("hf");

    for (const peer_call& call : {outgoing, incoming}) {
        const auto reinvites = call.requests("re-INVITE");
        const auto acks = call.requests("ACK");
        ASSERT_GE(reinvites.size(), 4U);
        // Skips the ACKs that do not belong to a re-INVITE. The outgoing call also acknowledged
        // the answer to its first INVITE, so 5 ACKs and 4 re-INVITEs give 1; for the incoming call
        // the peer sent that ACK and the result is 0. With too few ACKs the subtraction wraps
        // round and at() throws.
        const std::size_t first_ack = acks.size() - reinvites.size();
        for (std::size_t at = 0; at < reinvites.size(); ++at) {
            EXPECT_EQ(acks.at(first_ack + at).cseq(), reinvites[at].cseq());
            EXPECT_GT(reinvites[at].cseq(), at > 0 ? reinvites[at - 1].cseq() : 0);
        }
    }
}

TEST_F(RequestForms, ChallengedRequestsAreRepeatedAsTheyWere)
{
    start();
    peer.automatic.erase("re-INVITE");
    peer.automatic.erase("BYE");
    peer_call call = place_call("_200");
    const sip_text invite = call.invite();
    call.respond(407, proxy_challenge);
    expect_repeat(call.take("INVITE"), invite);
    // The digest is computed over this URI, so it has to be the request URI in full, with its
    // transport parameter, and not the shorter address of the To header.
    EXPECT_EQ(parameter_of(call.invite().header("Proxy-Authorization"), "uri"),
              "sip:200@" + peer.address() + ";transport=udp");
    const sip_text stale = call.invite();
    call.respond(407, proxy_challenge);
    expect_repeat(call.take("INVITE"), stale);

    call.respond(200, {{"Record-Route: " + loose_route(peer)}, call.sdp()});
    // An ACK cannot be challenged, as it gets no response, so it has to carry the credentials of
    // the INVITE from the start.
    EXPECT_EQ(call.requests("ACK").back().header("Proxy-Authorization"),
              call.invite().header("Proxy-Authorization"));

    ui.send(":hold");
    const sip_text hold = call.take("re-INVITE");
    peer.respond(hold, 407, proxy_challenge);
    const sip_text second_hold = call.take("re-INVITE");
    expect_repeat(second_hold, hold);
    peer.respond(second_hold, 200, {.body = call.sdp()});
    EXPECT_EQ(call.requests("ACK").back().cseq(), second_hold.cseq());

    peer.automatic["re-INVITE"] = 200;
    ui.send(":hold");
    ui.hang_up();
    const sip_text bye = call.take("BYE");
    // The resume in between took one number and the BYE the next, hence 2 above the repeated hold.
    EXPECT_EQ(bye.cseq(), second_hold.cseq() + 2);
    EXPECT_EQ(bye.header("Route"), loose_route(peer));
    peer.respond(bye, 407, proxy_challenge);
    const sip_text second_bye = call.take("BYE");
    expect_repeat(second_bye, bye);
    peer.respond(second_bye, 407, proxy_challenge);
    // The BYE already carried credentials when it was refused again, so the phone gives up here
    // instead of going round in circles.
    EXPECT_FALSE(call.has("BYE"));
}

TEST_F(RequestForms, BothByesOfAConferenceAnswerTheirChallenges)
{
    start();
    peer.automatic.erase("BYE");
    peer_call calls[] = {connect_outgoing(), peer.invite()};
    ui.send("hf");
    ui.send(":conf");
    ui.hang_up();
    // One hang-up ends two calls, so two BYEs wait for credentials at the same time. Each repeat
    // has to keep the Call-ID, tags and number of its own call.
    for (peer_call& call : calls) {
        const sip_text bye = call.take("BYE");
        peer.respond(bye, 407, proxy_challenge);
        expect_repeat(call.take("BYE"), bye);
    }
}

TEST_F(RequestForms, ChallengedInviteToATransferTargetKeepsItsReplaces)
{
    start();
    connect_incoming().refer(
        format("<sip:300@%s?Replaces=a%%40b%%3Bto-tag%%3D1%%3Bfrom-tag%%3D2>", peer.address()));
    peer_call target = peer.take_call();
    const sip_text invite = target.invite();
    // The doubled percent signs are for format; the peer sends %40, %3B and %3D, which the phone
    // turns back into "@", ";" and "=" for the header. The repeat has to bring it along too, or
    // the target would see an ordinary new call.
    EXPECT_EQ(invite.header("Replaces"), "a@b;to-tag=1;from-tag=2");
    target.respond(407, proxy_challenge);
    expect_repeat(target.take("INVITE"), invite);
}

TEST_F(RequestForms, ReplacesTravelsInTheReferToUriEscapedOnce)
{
    start();
    peer_call first = connect_incoming();
    ui.send(":transfer");
    ui.dial("300");
    clock.advance(2s);
    peer_call target = peer.take_call();
    target.answer();
    ui.hang_up();

    const sip_text refer = first.take("REFER");
    // Escaped once, "@" reads %40; escaped twice it would read %2540 and no longer name the call.
    // The tags are given as the target sees them: its own is the to-tag and the phone's the
    // from-tag.
    EXPECT_EQ(refer.header("Refer-To"),
              format("<sip:300@%s?Replaces=%s%%40127.0.0.1%%3Bto-tag%%3D%s%%3Bfrom-tag%%3D%s>",
                     peer.address(), split_once(target.call_id(), '@').before, target.peer_tag(),
                     target.phone_tag()));
    EXPECT_EQ(refer.header("Referred-By"), "sip:101@" + to_string(peer.phone));
}

TEST_F(RequestForms, TransferHeadersAreSpelledAsTheirRfcsWriteThem)
{
    // Header names are case-insensitive, yet some peers look for these spellings only.
    const auto spelled = [](std::string_view name) { return HasSubstr(format("\r\n%s: ", name)); };
    start();
    peer_call party = connect_incoming();
    ui.send(":transfer");
    ui.dial("300");
    ui.hang_up();
    // Searches the raw text, where the case of the letters counts, and includes the line break in
    // front so that a match has to be at the start of a header.
    EXPECT_THAT(party.take("REFER").text, AllOf(spelled("Refer-To"), spelled("Referred-By")));

    connect_incoming().refer(format("<sip:300@%s?Replaces=a%%40b>", peer.address()));
    EXPECT_THAT(peer.take_call().invite().text, spelled("Replaces"));
}

} // namespace
} // namespace pvx::test
