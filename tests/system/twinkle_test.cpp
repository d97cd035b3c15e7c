// A whole phone and twinkle, a softphone that many people use, calling each other through Kamailio.
// twinkle accepts a transfer only when the REFER spells its header "Refer-To", holds either with
// a=sendonly or, in the older manner, with the null address, and transfers with consultation only
// to a far end whose Supported header names replaces.
#include "tests/system/support/private_network.h"
#include "tests/system/support/softphone_console.h"
#include "tests/system/support/twinkle.h"
#include "tests/system/support/whole_phone.h"

namespace pvx::test {
namespace {

using ::testing::AssertionResult;

class WholePhoneAndTwinkle : public testing::Test {
protected:
    explicit WholePhoneAndTwinkle(twinkle::hold_style hold = twinkle::hold_style::rfc3264)
        : peer("300", hold)
    {
    }

    /// Waits until twinkle hears just these tones.
    AssertionResult twinkle_hears(const tones& expected)
    {
        return recording_holds(peer.recording(), expected, "twinkle");
    }

    AssertionResult talk(int our_tone = 1000)
    {
        return voice_both_ways(phone.gateway(), our_tone, peer.recording(), twinkle::tone_hz,
                               "twinkle");
    }

    void call_twinkle()
    {
        phone.dial("300");
        ASSERT_TRUE(peer.await_output("incoming call"));
        peer.command("answer");
        ASSERT_TRUE(peer.await_output("call established."));
        ASSERT_TRUE(talk());
    }

    private_network network;
    kamailio server;
    twinkle peer;
    whole_phone phone{"101"};
};

class TwinkleHolds : public WholePhoneAndTwinkle,
                     public testing::WithParamInterface<twinkle::hold_style> {
protected:
    TwinkleHolds() : WholePhoneAndTwinkle(GetParam()) {}
};

TEST_P(TwinkleHolds, AndRetrieves)
{
    ASSERT_NO_FATAL_FAILURE(call_twinkle());

    peer.command("hold");
    ASSERT_TRUE(peer.await_output("re-INVITE successful."));
    EXPECT_TRUE(phone.board_says("playing", "music"));
    EXPECT_TRUE(phone.gateway().hears({}));

    peer.command("retrieve");
    ASSERT_TRUE(peer.await_output("re-INVITE successful."));
    EXPECT_TRUE(phone.board_says("playing", ""));
    EXPECT_TRUE(talk(800));

    phone.hang_up();
    EXPECT_TRUE(peer.await_output("far end ended call."));
    EXPECT_TRUE(phone.is_idle());
}

INSTANTIATE_TEST_SUITE_P(EitherWay, TwinkleHolds,
                         testing::Values(twinkle::hold_style::rfc3264,
                                         twinkle::hold_style::rfc2543),
                         [](const auto& style) {
                             return style.param == twinkle::hold_style::rfc3264 ? "SendOnly"
                                                                                : "NullAddress";
                         });

class WholePhonesAndTwinkle : public WholePhoneAndTwinkle {
protected:
    whole_phone target{"102"};
};

TEST_F(WholePhonesAndTwinkle, PhoneTransfersTwinkleBlind)
{
    ASSERT_NO_FATAL_FAILURE(call_twinkle());
    target.gateway().speak(1500);

    phone.press("transfer");
    ASSERT_TRUE(phone.plays_tone("dial"));
    phone.press("102 enter");
    // The hook reaches the phone by another way than the keys, and could overtake them.
    ASSERT_TRUE(phone.shows("HANGUP FOR BLNDXFR"));
    phone.hang_up();
    EXPECT_TRUE(peer.await_output("transferring call to sip:102@"));
    ASSERT_TRUE(target.rings());
    target.lift();

    EXPECT_TRUE(target.gateway().hears({twinkle::tone_hz}));
    EXPECT_TRUE(twinkle_hears({1500}));
    EXPECT_TRUE(phone.is_idle());
    target.hang_up();
    EXPECT_TRUE(peer.await_output("far end ended call."));
    EXPECT_TRUE(target.is_idle());
}

TEST_F(WholePhonesAndTwinkle, TwinkleTransfersThePhoneWithConsultation)
{
    peer.command("call 101");
    ASSERT_TRUE(phone.rings());
    phone.lift();
    ASSERT_TRUE(peer.await_output("far end answered call"));

    peer.command("transfer -c 102"); // holds the phone and consults the target
    ASSERT_TRUE(target.rings());
    target.lift();
    ASSERT_TRUE(peer.await_output("far end answered call"));

    // Only a target that supports Replaces is sent the phone with consultation.
    peer.command("transfer -c");
    EXPECT_TRUE(target.shows("CONNECT WITH:\n101")); // in place of twinkle, without ringing
    EXPECT_TRUE(pvx::test::talk(phone, target));
    EXPECT_TRUE(peer.await_output("far end ended call"));
    phone.hang_up();
    ASSERT_TRUE(target.shows("CALL END"));
    target.hang_up();
    EXPECT_TRUE(target.is_idle());
    EXPECT_TRUE(phone.is_idle());
}

} // namespace
} // namespace pvx::test
