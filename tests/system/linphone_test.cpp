// A whole phone and linphone, a softphone that many people use, calling each other through
// Kamailio. linphone offers its wide-band codecs and telephone events at three rates, holds with
// a=sendonly and its real address, holds a call of its own that it is asked to transfer, and can
// protect its voice with SRTP.
#include "tests/system/support/linphone.h"
#include "tests/system/support/private_network.h"
#include "tests/system/support/softphone_console.h"
#include "tests/system/support/whole_phone.h"

#include "common/format.h"

#include <gmock/gmock.h>

namespace pvx::test {
namespace {

using ::testing::AssertionResult;
using ::testing::Each;
using ::testing::StartsWith;

class WholePhoneAndLinphone : public testing::Test {
protected:
    explicit WholePhoneAndLinphone(media_encryption encryption = media_encryption::none)
        : peer{"300", 5080, encryption}
    {
    }

    /// Waits until linphone hears just these tones.
    AssertionResult linphone_hears(const tones& expected)
    {
        return recording_holds(peer.recording(), expected, "linphone");
    }

    AssertionResult talk(int our_tone = 1000)
    {
        return voice_both_ways(phone.gateway(), our_tone, peer.recording(), linphone::tone_hz,
                               "linphone");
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
    linphone peer;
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

// Offering, linphone names telephone events at 48000, 16000 and 8000 Hz; answering, ours alone.
class KeysWithLinphone : public WholePhoneAndLinphone,
                         public testing::WithParamInterface<std::string> {};

TEST_P(KeysWithLinphone, ReachTheOtherSideAsEvents)
{
    ASSERT_NO_FATAL_FAILURE(GetParam() == "WeCall" ? call_linphone() : answer_linphone());

    for (const char* key : {"5", "#"}) {
        phone.press(key);
        EXPECT_TRUE(peer.await_output(format("Receiving tone %s", key)));
    }
    // An event's first byte is its code, which for 0 is a zero byte.
    for (const char* key : {"0", "*"})
        peer.command(key);
    EXPECT_TRUE(phone.comes_to([&] { return phone.gateway().event_digits() == "0*"; }));
    hang_up();
}

INSTANTIATE_TEST_SUITE_P(WhoeverCalled, KeysWithLinphone,
                         testing::Values("WeCall", "LinphoneCalls"),
                         [](const auto& who) { return who.param; });

// With SRTP, linphone offers its one audio line in the secure profile, with its keys. The phone
// does no SRTP and refuses it; a linphone that does not insist calls again in plain RTP. Either the
// call talks, or each side knows that it failed: none shows a call without voice.
struct srtp_case {
    std::string name;
    media_encryption encryption;
    bool linphone_calls;
};

class SrtpWithLinphone : public WholePhoneAndLinphone,
                         public testing::WithParamInterface<srtp_case> {
protected:
    SrtpWithLinphone() : WholePhoneAndLinphone(GetParam().encryption) {}
};

TEST_P(SrtpWithLinphone, CallTalksInPlainRtpOrFailsOnBothSides)
{
    const auto& [name, encryption, linphone_calls] = GetParam();
    if (encryption != media_encryption::srtp_mandatory) {
        ASSERT_NO_FATAL_FAILURE(linphone_calls ? answer_linphone() : call_linphone());
        hang_up();
    } else if (linphone_calls) {
        peer.command("call sip:101@127.0.0.1");
        EXPECT_TRUE(peer.await_output("error."));
        EXPECT_TRUE(phone.is_idle());
        EXPECT_TRUE(phone.calls("missed_call").empty());
    } else {
        phone.dial("300");
        EXPECT_TRUE(phone.shows("LINE BUSY"));
        EXPECT_TRUE(phone.plays_tone("busy"));
        EXPECT_TRUE(phone.gateway().hears({}));
        phone.hang_up();
        EXPECT_TRUE(phone.is_idle());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Encryptions, SrtpWithLinphone,
    testing::Values(srtp_case{"WeCallWhereSrtpMayBe", media_encryption::srtp, false},
                    srtp_case{"LinphoneCallsWhereSrtpMayBe", media_encryption::srtp, true},
                    srtp_case{"WeCallWhereSrtpMustBe", media_encryption::srtp_mandatory, false},
                    srtp_case{"LinphoneCallsWhereSrtpMustBe", media_encryption::srtp_mandatory,
                              true}),
    [](const auto& encryption) { return encryption.param.name; });

TEST_F(WholePhoneAndLinphone, PhoneHoldsAndResumes)
{
    ASSERT_NO_FATAL_FAILURE(call_linphone());

    phone.press("hold");
    ASSERT_TRUE(peer.await_output("has been paused by"));
    EXPECT_TRUE(phone.shows("HOLDING"));
    EXPECT_TRUE(phone.gateway().hears({}));

    // Its own hold and resume offer voice again, which must not end ours: our answer to the
    // resume still holds.
    peer.command("pause");
    ASSERT_TRUE(peer.await_output("is now paused."));
    peer.command("resume");
    ASSERT_TRUE(peer.await_output("has been paused by"));
    EXPECT_THAT(phone.gateway().channels(), Each(StartsWith("off ")));
    EXPECT_TRUE(phone.shows("HOLDING"));

    phone.press("hold");
    EXPECT_TRUE(talk(800));
    hang_up();
}

TEST_F(WholePhoneAndLinphone, LinphoneHoldsAndResumes)
{
    ASSERT_NO_FATAL_FAILURE(call_linphone());

    peer.command("pause");
    ASSERT_TRUE(peer.await_output("is now paused."));
    EXPECT_TRUE(phone.board_says("playing", "music"));
    EXPECT_TRUE(phone.gateway().hears({}));

    peer.command("resume");
    EXPECT_TRUE(phone.board_says("playing", ""));
    EXPECT_TRUE(talk(800));
    hang_up();
}

class WholePhonesAndLinphone : public WholePhoneAndLinphone {
protected:
    whole_phone target{"102"};
};

TEST_F(WholePhonesAndLinphone, LinphoneWhoWaitsRingsThePhoneOnceItsCallHasEnded)
{
    phone.dial("102");
    ASSERT_TRUE(target.rings());
    target.lift();
    ASSERT_TRUE(pvx::test::talk(phone, target));

    peer.command("call sip:101@127.0.0.1");
    ASSERT_TRUE(phone.shows("300 pending"));
    phone.hang_up();
    ASSERT_TRUE(phone.rings());
    EXPECT_TRUE(phone.shows("300"));
    phone.lift();
    ASSERT_TRUE(peer.await_output("connected."));
    EXPECT_TRUE(talk());
    hang_up();

    EXPECT_TRUE(target.plays_tone("busy"));
    target.hang_up();
    EXPECT_TRUE(target.is_idle());
}

TEST_F(WholePhonesAndLinphone, PhoneTransfersLinphoneBlind)
{
    ASSERT_NO_FATAL_FAILURE(call_linphone());
    target.gateway().speak(1500);

    phone.press("transfer");
    ASSERT_TRUE(phone.plays_tone("dial"));
    phone.press("102 enter");
    // The hook reaches the phone by another way than the keys, and could overtake them.
    ASSERT_TRUE(phone.shows("HANGUP FOR BLNDXFR"));
    phone.hang_up();
    ASSERT_TRUE(target.rings());
    target.lift();

    EXPECT_TRUE(target.gateway().hears({linphone::tone_hz}));
    EXPECT_TRUE(linphone_hears({1500}));
    EXPECT_TRUE(phone.is_idle());
    // It held its side of the call that it was asked to transfer, while that was still ours.
    EXPECT_TRUE(peer.await_output("is now paused."));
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
