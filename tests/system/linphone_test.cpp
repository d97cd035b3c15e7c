// A whole phone and linphone, a softphone that many people use, calling each other through
// Kamailio. linphone offers its wide-band codecs and telephone events at three rates, holds with
// a=sendonly and its real address, and holds a call of its own that it is asked to transfer.
#include "tests/system/support/linphone.h"
#include "tests/system/support/private_network.h"
#include "tests/system/support/whole_phone.h"

#include <gmock/gmock.h>

namespace pvx::test {
namespace {

using ::testing::AssertionResult;

class WholePhoneAndLinphone : public testing::Test {
protected:
    void SetUp() override { phone.gateway().speak(1000); }

    /// Waits until linphone hears just these tones.
    AssertionResult linphone_hears(const tones& expected)
    {
        tones last;
        if (wait_until([&] { return (last = tones_in_wav(peer.recording(), 400ms)) == expected; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "linphone hears " << testing::PrintToString(last);
    }

    /// Each hears the other. Its recording stands still while nothing arrives, so a new tone of
    /// ours is what shows that our voice came back.
    AssertionResult talk(int our_tone = 1000)
    {
        phone.gateway().speak(our_tone);
        const AssertionResult ours = phone.gateway().hears({linphone::tone_hz});
        return ours ? linphone_hears({our_tone}) : ours;
    }

    void call_linphone()
    {
        phone.dial("300");
        ASSERT_TRUE(peer.await_output("Receiving new incoming call"));
        peer.command("answer");
        ASSERT_TRUE(peer.await_output("connected."));
        ASSERT_TRUE(talk());
    }

    void answer_linphone()
    {
        peer.command("call sip:101@127.0.0.1");
        ASSERT_TRUE(phone.rings());
        phone.lift();
        ASSERT_TRUE(peer.await_output("connected."));
        ASSERT_TRUE(talk());
    }

    void hang_up()
    {
        phone.hang_up();
        EXPECT_TRUE(peer.await_output("ended"));
        EXPECT_TRUE(phone.is_idle());
    }

    private_network network;
    kamailio server;
    linphone peer{"300"};
    whole_phone phone{"101"};
};

TEST_F(WholePhoneAndLinphone, PhoneCallsAndHangsUp)
{
    ASSERT_NO_FATAL_FAILURE(call_linphone());
    hang_up();
    EXPECT_TRUE(phone.lists_call("call_out", "300"));
}

TEST_F(WholePhoneAndLinphone, LinphoneCallsAndHangsUp)
{
    ASSERT_NO_FATAL_FAILURE(answer_linphone());
    EXPECT_TRUE(phone.shows("300"));

    peer.command("terminate");
    EXPECT_TRUE(peer.await_output("ended"));
    EXPECT_TRUE(phone.plays_tone("busy"));
    phone.hang_up();
    EXPECT_TRUE(phone.is_idle());
    EXPECT_TRUE(phone.lists_call("call_in", "300"));
}

class WholePhonesAndLinphone : public WholePhoneAndLinphone {
protected:
    whole_phone target{"102"};
};

TEST_F(WholePhonesAndLinphone, PhoneTransfersLinphoneBlind)
{
    ASSERT_NO_FATAL_FAILURE(call_linphone());
    target.gateway().speak(1500);

    phone.press("transfer");
    ASSERT_TRUE(phone.plays_tone("dial"));
    phone.press("102 enter");
    phone.hang_up();
    ASSERT_TRUE(target.rings());
    target.lift();

    EXPECT_TRUE(target.gateway().hears({linphone::tone_hz}));
    EXPECT_TRUE(linphone_hears({1500}));
    EXPECT_TRUE(phone.is_idle());
    target.hang_up();
    EXPECT_TRUE(target.is_idle());
}

TEST_F(WholePhonesAndLinphone, LinphoneTransfersPhoneBlind)
{
    ASSERT_NO_FATAL_FAILURE(call_linphone());
    target.gateway().speak(1500);

    peer.command("transfer sip:102@127.0.0.1");
    ASSERT_TRUE(target.rings());
    target.lift();

    EXPECT_TRUE(target.gateway().hears({1000}));
    EXPECT_TRUE(phone.gateway().hears({1500}));
    EXPECT_TRUE(peer.await_output("ended"));
    target.hang_up();
    EXPECT_TRUE(phone.plays_tone("busy"));
    phone.hang_up();
    EXPECT_TRUE(phone.is_idle() && target.is_idle());
}

} // namespace
} // namespace pvx::test
