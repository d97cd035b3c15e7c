// The page browser on a whole phone.
#include "tests/system/support/private_network.h"
#include "tests/system/support/whole_phone.h"

#include <csignal>
#include <gmock/gmock.h>

namespace pvx::test {
namespace {

// network is declared first, so it is constructed before the exchange and outlives it.
class Pages : public testing::Test {
protected:
    private_network network;
    exchange server;
};

TEST_F(Pages, MissedCallIsReturnedFromTheMenu)
{
    const whole_phone alice("101", {.name = "Alice"});
    const whole_phone bob("102");
    alice.dial("102");
    ASSERT_TRUE(bob.rings());
    // Hanging up while 102 still rings, with nobody having lifted there, is what makes the call a
    // missed one.
    alice.hang_up();
    ASSERT_TRUE(bob.lists_call("missed_call", "101"));
    ASSERT_TRUE(bob.is_idle());
    // Both phones have to be idle before the call back, or its ringing could be mixed up with what
    // is left of the first call.
    ASSERT_TRUE(alice.is_idle());

    bob.press("menu");
    bob.choose("Missed");
    bob.choose("101 Alice");
    ASSERT_TRUE(alice.rings());
    alice.lift();
    EXPECT_TRUE(talk(alice, bob));
}

TEST_F(Pages, CallIsAnsweredOverAPageWhichIsStillThereAfterwards)
{
    const whole_phone alice("101");
    const whole_phone bob("102");
    bob.press("menu");
    ASSERT_TRUE(bob.shows("Missed"));

    alice.dial("102");
    ASSERT_TRUE(bob.rings());
    EXPECT_TRUE(bob.shows("INCOMING CALL"));
    bob.press("speaker");
    EXPECT_TRUE(talk(alice, bob));

    // This second press ends the call and uncovers the page; the page itself stays open until esc.
    bob.press("speaker");
    EXPECT_TRUE(bob.shows("Missed"));
    bob.press("esc");
    EXPECT_TRUE(bob.is_idle());
}

TEST_F(Pages, KeyAndPipeOpenPagesThatOutliveTheDisplayServer)
{
    // The who in the query comes back through @(who), so the screen tells which way the page was
    // opened: "Hello key" by the key's speed dial, "Hello pipe" by the line that again.xml writes
    // to /etc/ipin.
    const whole_phone phone(
        "101", {.settings = {{"F2_KEY_REDEFINE", "1"},
                             {"F2_KEY_REDEFINE_MODE", "SPEED_DIAL"},
                             {"F2_KEY_SPEED_DIAL_NUM", "http://127.0.0.1/pages/hello?who=key"}},
                .files = {{"/var/www/pages/hello.xml", R"(<page>
                               <display OnEnterKeyPress="again.xml">Hello @(who)</display>
                           </page>)"},
                          {"/var/www/pages/again.xml", R"(<page>
                               <write path="/etc/ipin">BROWSER /pages/hello?who=pipe\n</write>
                           </page>)"}}});
    phone.press("message");
    ASSERT_TRUE(phone.shows("Hello key"));
    phone.press("enter");
    ASSERT_TRUE(phone.shows("Hello pipe"));

    ::kill(phone.pid("display"), SIGKILL);
    // The first start counts too, so 2 means one restart. Waiting for it keeps the next check from
    // being met by the screen of the killed server.
    ASSERT_TRUE(phone.board_says("starts.display", "2"));
    ASSERT_TRUE(phone.shows("Hello pipe"));
    phone.press("esc");
    EXPECT_TRUE(phone.is_idle());
    // A count of 1 shows that the page was kept by the same pvxui, not reopened by a new one.
    EXPECT_EQ(phone.starts("pvxui"), 1);
}

} // namespace
} // namespace pvx::test
