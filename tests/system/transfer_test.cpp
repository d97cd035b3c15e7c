// Hold, swap, transfer and conference between real phones behind Kamailio. Each party speaks a tone
// of its own, so what an earpiece plays tells who is connected to whom.
#include "tests/system/support/baresip.h"
#include "tests/system/support/dolcan_phone.h"
#include "tests/system/support/kamailio.h"
#include "tests/system/support/private_network.h"

namespace pvx::test {
namespace {

using ::testing::AssertionResult;

struct party : dolcan_phone {
    party(std::string_view user, std::uint16_t sip_port, int frequency)
        : dolcan_phone(user, sip_port), tone(frequency)
    {
        gateway.speak(tone);
    }

    const int tone;
};

AssertionResult talk(party& a, party& b)
{
    const AssertionResult one_way = a.gateway.hears({b.tone});
    return one_way ? b.gateway.hears({a.tone}) : one_way;
}

AssertionResult hears_nothing(party& p)
{
    return p.gateway.hears({});
}

/// Presses a key that holds the call and gives dial tone, and dials.
AssertionResult dial_after(party& p, std::string_view key, std::string_view number)
{
    p.send(key);
    const AssertionResult dial_tone = p.await("dl");
    p.dial(number);
    return dial_tone;
}

AssertionResult answer(party& p)
{
    const AssertionResult ringing = p.await("rg");
    p.send("hd");
    return ringing ? p.await("callstate") : ringing;
}

void expect_call_ends(party& hanging_up, party& other)
{
    hanging_up.send("hu");
    EXPECT_TRUE(other.await("display CALL END"));
    other.send("hu");
}

class Phones : public testing::Test {
protected:
    explicit Phones(const arguments& switches = {}) : proxy(switches) {}

    void SetUp() override
    {
        for (party* p : {&ann, &bob, &cid})
            ASSERT_TRUE(p->await_ready());
    }

    void TearDown() override
    {
        if (HasFailure())
            return;
        for (party* p : {&ann, &bob, &cid})
            EXPECT_TRUE(p->await_no_session());
    }

    private_network network;
    kamailio proxy;
    party ann{"100", 5100, 600}, bob{"200", 5200, 1000}, cid{"300", 5300, 1500};
};

/// Ann has called Bob. The proxy challenges re-INVITEs and BYEs too.
class ThreeParties : public Phones {
protected:
    ThreeParties() : Phones({"AUTH_INDIALOG"}) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Phones::SetUp());
        ASSERT_TRUE(connect_call(ann, bob));
        ASSERT_TRUE(talk(ann, bob));
    }

    /// Bob holds Ann with this key and talks to Cid.
    void consult(std::string_view key)
    {
        ASSERT_TRUE(dial_after(bob, key, cid.number));
        ASSERT_TRUE(answer(cid));
        ASSERT_TRUE(talk(bob, cid));
        ASSERT_TRUE(hears_nothing(ann));
    }
};

TEST_F(ThreeParties, EitherSideHoldsAndResumes)
{
    for (const auto& [holder, held] : {std::pair{&bob, &ann}, std::pair{&ann, &bob}}) {
        holder->send(":hold");
        ASSERT_TRUE(held->await("music"));
        EXPECT_TRUE(hears_nothing(ann) && hears_nothing(bob));
        holder->send(":hold");
        ASSERT_TRUE(talk(ann, bob));
    }
    expect_call_ends(ann, bob);
}

TEST_F(ThreeParties, FlashSwapsTwoCalls)
{
    ASSERT_NO_FATAL_FAILURE(consult("hf"));
    bob.send("hf");
    EXPECT_TRUE(talk(bob, ann));
    EXPECT_TRUE(hears_nothing(cid));
    bob.send("hf");
    EXPECT_TRUE(talk(bob, cid));
    EXPECT_TRUE(hears_nothing(ann));

    ann.send("hu");
    expect_call_ends(bob, cid);
}

TEST_F(ThreeParties, BlindTransfer)
{
    ASSERT_TRUE(dial_after(bob, ":transfer", cid.number));
    bob.send("hu");
    ASSERT_TRUE(cid.await("ci(100,"));
    ASSERT_TRUE(answer(cid));

    EXPECT_TRUE(talk(ann, cid));
    EXPECT_TRUE(bob.await_no_session());
    expect_call_ends(cid, ann);
}

TEST_F(ThreeParties, AttendedTransferReplacesTheConsultation)
{
    ASSERT_NO_FATAL_FAILURE(consult(":transfer"));
    bob.send("hu");

    EXPECT_TRUE(cid.await("callstate 100,")); // without ringing or lifting the handset again
    EXPECT_TRUE(talk(ann, cid));
    EXPECT_TRUE(bob.await_no_session());
    expect_call_ends(ann, cid);
}

TEST_F(ThreeParties, TransferThatTheTargetRefusesRingsBack)
{
    ASSERT_TRUE(dial_after(bob, ":transfer", cid.number));
    bob.send("hu");
    ASSERT_TRUE(cid.await("rg"));
    cid.send("DND");

    ASSERT_TRUE(bob.await("display TRANSFER FAILED"));
    EXPECT_TRUE(hears_nothing(ann));
    bob.send("hd");
    EXPECT_TRUE(talk(ann, bob));
    expect_call_ends(bob, ann);
}

TEST_F(ThreeParties, InAConferenceEachHearsTheOtherTwo)
{
    ASSERT_NO_FATAL_FAILURE(consult("hf"));
    bob.send(":conf");
    EXPECT_TRUE(ann.gateway.hears({bob.tone, cid.tone}));
    EXPECT_TRUE(bob.gateway.hears({ann.tone, cid.tone}));
    EXPECT_TRUE(cid.gateway.hears({ann.tone, bob.tone}));

    cid.send("hu");
    EXPECT_TRUE(talk(ann, bob));
    expect_call_ends(bob, ann);
}

/// Ann has called baresip.
class WithBaresip : public Phones {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Phones::SetUp());
        ASSERT_TRUE(dial_after(ann, "hd", "alice"));
        ASSERT_TRUE(talks_with(ann));
    }

    AssertionResult baresip_hears(const tones& expected)
    {
        tones last;
        if (wait_until([&] { return (last = tones_in_wav(alice.recording(), 400ms)) == expected; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "baresip hears " << testing::PrintToString(last);
    }

    AssertionResult talks_with(party& p)
    {
        const AssertionResult one_way = p.gateway.hears({baresip::tone_hz});
        return one_way ? baresip_hears({p.tone}) : one_way;
    }

    baresip alice;
};

TEST_F(WithBaresip, EitherSideHoldsAndResumes)
{
    ann.send(":hold");
    ASSERT_TRUE(ann.await("display HOLDING"));
    EXPECT_TRUE(hears_nothing(ann));
    ann.send(":hold");
    ASSERT_TRUE(ann.await("callstate"));

    // A recording stands still while nothing arrives, so only a new tone proves that voice is back.
    ann.gateway.speak(800);
    EXPECT_TRUE(baresip_hears({800}));
    EXPECT_TRUE(ann.gateway.hears({baresip::tone_hz}));

    // baresip holds with "sendonly" alone and falls silent. It also closes its recording
    // for good when it does, so from now on the channel has to show where our voice goes.
    const std::vector<std::string> channels = ann.gateway.channels();
    alice.command("hold");
    ASSERT_TRUE(ann.await("music"));
    EXPECT_TRUE(hears_nothing(ann));
    alice.command("resume");
    EXPECT_TRUE(ann.gateway.hears({baresip::tone_hz}));
    EXPECT_EQ(ann.gateway.channels(), channels);

    ann.send("hu");
    EXPECT_TRUE(alice.await_event("CALL_CLOSED"));
}

TEST_F(WithBaresip, WeTransferItBlind)
{
    ASSERT_TRUE(dial_after(ann, ":transfer", bob.number));
    ann.send("hu");
    ASSERT_TRUE(answer(bob));

    EXPECT_TRUE(talks_with(bob));
    EXPECT_TRUE(ann.await_no_session());
    bob.send("hu");
}

TEST_F(WithBaresip, ItTransfersUsBlind)
{
    alice.command("transfer", "sip:200@127.0.0.1:5060");
    ASSERT_TRUE(answer(bob));

    EXPECT_TRUE(talk(ann, bob));
    EXPECT_TRUE(alice.await_event("CALL_CLOSED"));
    expect_call_ends(bob, ann);
}

} // namespace
} // namespace pvx::test
