// A host name in the peer's description: the phone asks for it beside its loop, answers at once,
// and points the gateway at the address once the name server has told it.
#include "net/resolver.h"
#include "tests/scenario/dolcan/support/call_checks.h"
#include "tests/support/scripted_name_server.h"

namespace pvx::test {
namespace {

using manner = scripted_name_server::manner;

constexpr ipv4_endpoint elsewhere{{0xC0000263}, 7000};

class MediaNames : public Scenario {
protected:
    /// The phone asks the stand-in alone.
    void start_asking()
    {
        start();
        app().resolver.name_servers = {names.address()};
        clock.neighbours = [this, served = clock.neighbours] {
            served();
            names.serve();
        };
    }

    /// Long before a look-up could have given up.
    void expect_answered_at_once(std::function<void()> exchange, std::string_view what)
    {
        const milliseconds before = clock.elapsed();
        exchange();
        EXPECT_EQ(peer.request("OPTIONS").final_status(), 200) << what;
        EXPECT_LT(clock.elapsed() - before, 1s) << what;
    }

    ipv4_endpoint voice_address() { return gateway.last_session().channel().remote; }

    scripted_name_server names;
};

/// The peer's description, with its voice at a host of this name.
std::string named_sdp(std::string_view host, std::uint16_t port)
{
    std::string sdp = audio_sdp({peer_media_address, port});
    const std::string dotted = "c=IN IP4 " + to_string(peer_media_address);
    return sdp.replace(sdp.find(dotted), dotted.size(), format("c=IN IP4 %s", host));
}

TEST_F(MediaNames, EveryMessageIsAnsweredAtOnceAndTheVoiceFollowsTheNameOnceItIsKnown)
{
    start_asking();
    // Each message that can bring the peer's description, after what it needs first.
    const std::pair<const char*, std::function<void(const std::string&)>> doors[] = {
        {"re-INVITE",
         [&](const std::string& sdp) {
             peer_call c = connect_incoming();
             EXPECT_EQ(c.reinvite(sdp).final_status(), 200);
         }},
        {"INVITE",
         [&](const std::string& sdp) {
             peer_call c = peer.invite("101", {.body = sdp});
             ui.lift();
             EXPECT_EQ(c.final_status(), 200);
         }},
        {"ACK",
         [&](const std::string& sdp) {
             peer.acknowledges = false;
             peer_call c = peer.invite_without_offer();
             ui.lift();
             peer.ack(c.final_answer(), {.body = sdp});
             peer.acknowledges = true;
         }},
        {"183", [&](const std::string& sdp) { place_call().respond(183, {.body = sdp}); }},
        {"200", [&](const std::string& sdp) { place_call().respond(200, {.body = sdp}); }},
    };
    // How the name server answers, and where the voice goes in the end: where the name has no
    // address, or nobody says, the account's proxy, which is its server here, stands in as before.
    const struct {
        manner way;
        ipv4_address address;
    } servers[] = {
        {manner::answers, names.answer},
        {manner::nxdomain, ipv4_loopback},
        {manner::silent, ipv4_loopback},
    };
    std::uint16_t port = 4000;
    for (const auto& server : servers) {
        names.way = server.way;
        for (const auto& [message, deliver] : doors) {
            const std::string what = format("%s, way %d", message, server.way);
            const std::string host = format("media%d.example.invalid", ++port);
            const int queries = names.queries;
            expect_answered_at_once([&] { deliver(named_sdp(host, port)); }, what);
            EXPECT_EQ(names.queries, queries + 1) << what;
            if (server.way == manner::answers) {
                EXPECT_NE(voice_address().address, server.address) << what;
                names.release();
                clock.settle();
            } else if (server.way == manner::silent) {
                clock.advance(4s); // the phone gives a name 5 s, as it did when it stopped for it
                EXPECT_NE(voice_address().address, server.address) << what;
                clock.advance(1s);
            }
            EXPECT_EQ(voice_address(), (ipv4_endpoint{server.address, port})) << what;
            ui.hang_up();
            peer.end_calls();
            clock.advance(1s);
        }
    }
}

TEST_F(MediaNames, NameWithoutAddressIsAskedForOnceAWhile)
{
    start_asking();
    names.way = manner::nxdomain;
    peer_call c = connect_incoming();
    for (int round = 0; round < 3; ++round) {
        expect_answered_at_once(
            [&] { c.reinvite(named_sdp("nowhere.example.invalid", c.rtp().port)); }, "nowhere");
        EXPECT_EQ(voice_address(), (ipv4_endpoint{ipv4_loopback, c.rtp().port})) << round;
        c.resume();
    }
    EXPECT_EQ(names.queries, 1);
    clock.advance(dolcan::failure_lifetime);
    c.reinvite(named_sdp("nowhere.example.invalid", c.rtp().port));
    EXPECT_EQ(names.queries, 2);
}

TEST_F(MediaNames, LateAnswerLeavesACallThatHasMovedOnOrEndedAlone)
{
    start_asking();
    peer_call c = connect_incoming();
    c.reinvite(named_sdp("first.example.invalid", c.rtp().port));
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(c.rtp())); // until the name is known
    c.reinvite(audio_sdp(elsewhere));
    names.release();
    clock.settle();
    EXPECT_THAT(voice_goes_to(gateway), ElementsAre(elsewhere));

    // Held meanwhile, the call still learns where its peer is.
    c.reinvite(named_sdp("second.example.invalid", c.rtp().port));
    c.hold();
    names.release();
    clock.settle();
    EXPECT_EQ(voice_address(), (ipv4_endpoint{names.answer, c.rtp().port}));
    EXPECT_THAT(voice_goes_to(gateway), IsEmpty());

    c.reinvite(named_sdp("third.example.invalid", c.rtp().port));
    c.bye();
    const std::size_t requests = gateway.requests.size();
    names.release();
    clock.settle();
    EXPECT_EQ(gateway.requests.size(), requests);
}

} // namespace
} // namespace pvx::test
