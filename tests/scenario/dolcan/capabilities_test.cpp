// What the phone tells a peer that it can do: the methods that it serves, the bodies that it reads,
// and the extension that a transferor must know of before it sends an INVITE with Replaces (RFC
// 3891 6.1).
#include "tests/scenario/dolcan/support/call_checks.h"

namespace pvx::test {
namespace {

using Capabilities = Scenario;

TEST_F(Capabilities, EveryMessageThatNamesThemNamesTheSame)
{
    start();
    const sip_text capabilities = peer.request("OPTIONS").final_answer();
    const sip_text invite = place_call("200").invite();
    ui.hang_up();
    peer_call incoming = connect_incoming();
    const sip_text answer = incoming.final_answer();
    const sip_text reinvite_answer = incoming.hold().final_answer();

    const struct {
        const char* what;
        const sip_text& message;
        std::vector<std::string> allow;
        std::vector<std::string> accept; // RFC 3261 11.2 asks the answer to OPTIONS for them
        std::vector<std::string> accept_encoding;
    } cases[] = {
        {"answer to OPTIONS", capabilities, {served_methods}, {accepted_bodies}, {"identity"}},
        {"INVITE", invite, {served_methods}, {}, {}},
        {"answer to INVITE", answer, {}, {}, {}},
        {"answer to re-INVITE", reinvite_answer, {}, {}, {}},
    };
    for (const auto& [what, message, allow, accept, accept_encoding] : cases) {
        EXPECT_THAT(message.headers("Supported"), ElementsAre("replaces")) << what;
        EXPECT_EQ(message.headers("Allow"), allow) << what;
        EXPECT_EQ(message.headers("Accept"), accept) << what;
        EXPECT_EQ(message.headers("Accept-Encoding"), accept_encoding) << what;
    }
}

} // namespace
} // namespace pvx::test
