// Whole calls on each kind of board, and the hook switch.

#include "common/syscfg.h"
#include "phone/phone_book.h"
#include "phone/states/release.h"
#include "tests/scenario/pvxui/support/scenario.h"

namespace pvx::test {
namespace {

using Calls = UiScenario;

TEST_F(Calls, IncomingOnTheGraphicDisplay)
{
    start();
    tell({"ci(200,Bob)", "rg2"});
    EXPECT_EQ(display.text(), "INCOMING CALL:\nBob 200");
    EXPECT_EQ(display.connections(), 2U);
    EXPECT_EQ(devices.player.playing(), "/usr/au/alarm1.au");
    EXPECT_TRUE(on_speaker());
    EXPECT_EQ(getsyscfg("RING_SELECT_DISABLE"), "1");

    lift_handset();
    EXPECT_THAT(sent(), ElementsAre("hd"));
    tell({"ss", "CONNECTED", "callstate 200,Bob,0"});
    EXPECT_EQ(devices.player.playing(), "");
    EXPECT_FALSE(on_speaker());
    clock.advance(3725s + 500ms);
    EXPECT_EQ(display.text(), "CONNECT WITH:\n200\n01:02:05\n\n");

    tell({"display CALL END", "bz"});
    clock.advance(5s);
    EXPECT_EQ(display.text(), "CALL END");
    EXPECT_EQ(tone(), tones::busy);

    tell({"idle"});
    EXPECT_EQ(tone(), tones::silence);
    EXPECT_EQ(display.connections(), 1U);
    EXPECT_THAT(display.text(), HasSubstr("CALM VOICE"));
    EXPECT_EQ(getsyscfg("RING_SELECT_DISABLE"), "0");
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(Calls, IncomingOnTheTextDisplayAnsweredWithTheSpeakerKey)
{
    start({"LCD=3", "RING_TYPE=3"});
    ASSERT_TRUE(ui::add_item(ui::phonebook_path, {.number = "200", .name = "Robert"}));

    tell({"ci(200,Bob)", "rg1"});
    EXPECT_THAT(display.take_frames(), ElementsAre("T ALPHABET:Robert", "T DTMF:200"));
    EXPECT_EQ(devices.player.playing(), "/usr/au/alarm3.au");
    devices.gpio.take_requests();
    clock.advance(450ms);
    EXPECT_THAT(devices.gpio.values(pin::network_led), ElementsAre(1, 0, 1));

    press(key::speaker);
    EXPECT_THAT(sent(), ElementsAre("hd"));
    EXPECT_EQ(devices.player.playing(), "");
    tell({"ss", "CONNECTED", "callstate 200,Bob,0"});
    EXPECT_THAT(display.take_frames(), ElementsAre("T DTMF:200", "T ALPHABET:00:00:00"));
    EXPECT_TRUE(on_speaker());
    EXPECT_TRUE(devices.lit(pin::speaker_led));
    EXPECT_FALSE(devices.lit(pin::network_led));

    press(key::speaker);
    EXPECT_THAT(sent(), ElementsAre("hu"));
    EXPECT_FALSE(devices.lit(pin::speaker_led));
}

TEST_F(Calls, OutgoingOnTheGraphicDisplay)
{
    start();
    lift_handset();
    tell({"dial", "dl"});
    EXPECT_THAT(display.take_frames(), ElementsAre("I PHONE NO:\n", "S DTMF"));
    EXPECT_EQ(tone(), tones::dial);

    type_and_enter("200");
    EXPECT_EQ(tone(), tones::silence);
    EXPECT_EQ(devices.dtmf_keys, "200");
    EXPECT_THAT(sent(), ElementsAre("hd", "200<NUL>"));

    tell({"ss", "display CONNECTING 200", "wt"});
    EXPECT_EQ(display.text(), "CONNECTING 200");
    EXPECT_EQ(tone(), tones::ring_back);
    tell({"ss", "CONNECTED", "callstate 200,,0"});
    EXPECT_EQ(tone(), tones::silence);

    press(key::speaker);
    press(key::mute);
    EXPECT_EQ(next_screen(), "CONNECT WITH:\n200\n00:00:01\n\nMUTE ON  HANDFREE");
    EXPECT_THAT(sent(), IsEmpty()) << "the handset is still lifted";

    tell({"idle"});
    EXPECT_EQ(devices.dsp.last(dsp_request::mute), 0U) << "the next call must not begin muted";
    EXPECT_FALSE(devices.lit(pin::hold_led));
}

TEST_F(Calls, OutgoingOnTheTextDisplayBegunByTyping)
{
    start({"LCD=3"});
    press('2');
    tell({"dial", "dl"});
    EXPECT_THAT(display.take_frames(),
                ElementsAre("T ALPHABET:PHONE NO:", "I DTMF:2", "S DTMF", "L 1"));
    EXPECT_EQ(tone(), tones::silence);

    press("00");
    clock.advance(4900ms);
    EXPECT_THAT(sent(), ElementsAre("hd"));
    clock.advance(100ms);
    EXPECT_THAT(sent(), ElementsAre("200<NUL>"));
    EXPECT_EQ(display.text(), "DTMF:200");
    EXPECT_TRUE(on_speaker());

    lift_handset();
    EXPECT_FALSE(on_speaker());
    EXPECT_THAT(sent(), IsEmpty()) << "the call only moves to the handset";
}

TEST_F(Calls, AShortPressOfTheHookIsAFlashAndALongerOneHangsUp)
{
    start({"MODEL=RX4400"});
    connect_call();

    put_handset_down();
    clock.advance(299ms);
    lift_handset();
    clock.advance(1s);
    EXPECT_THAT(sent(), ElementsAre("hf"));
    EXPECT_TRUE(devices.lit(pin::inuse_led));

    put_handset_down();
    clock.advance(300ms);
    EXPECT_THAT(sent(), ElementsAre("hu"));
    tell({"ss", "idle"});
    EXPECT_FALSE(devices.lit(pin::inuse_led));
    lift_handset();
    EXPECT_THAT(sent(), ElementsAre("hd"));

    press(key::speaker);
    put_handset_down();
    clock.advance(1s);
    EXPECT_THAT(sent(), IsEmpty()) << "the call goes on on the loudspeaker";
}

TEST_F(Calls, AHookSwitchThatHasGoneIsNotPolledAndIsFoundAgain)
{
    start();
    devices.hook.unplug();
    clock.advance(5s);

    devices.hook = scripted_device("/dev/hookflash");
    clock.advance(1s);
    lift_handset();
    EXPECT_THAT(sent(), ElementsAre("hd"));
}

TEST_F(Calls, KeysGoInBandUntilTheOtherPartyWantsThemSignalled)
{
    start({"INBAND_DTMF=1"});
    connect_call();
    press("1#");
    EXPECT_EQ(devices.dsp.last(dsp_request::dtmf), 0x830CU);
    EXPECT_THAT(sent(), IsEmpty());

    tell({"T_OB_DTMF 1"});
    press("2x");
    EXPECT_EQ(devices.dsp.last(dsp_request::dtmf), 0x8102U);
    tell({"DTMF 7"});
    EXPECT_EQ(devices.dtmf_keys, "1#27");
    press(std::string{key::enter, key::flash});
    EXPECT_THAT(sent(), ElementsAre("2", ":enter", "hf"));
}

TEST_F(Calls, WhatEndsTheMuteAlsoOpensTheMicrophoneAndClearsTheIndicator)
{
    const std::function<void()> endings[] = {
        [this] { press(key::speaker); },
        [this] { tell({"dial"}); },
    };
    for (const auto& end_mute : endings) {
        start();
        connect_call();
        press(key::mute);
        end_mute();
        EXPECT_EQ(devices.dsp.last(dsp_request::mute), 0U);
        devices.gpio.take_requests();
        clock.advance(1s);
        EXPECT_THAT(devices.gpio.values(pin::hold_led), IsEmpty());
    }
}

TEST_F(Calls, AHeldCallThatComesBackIsMutedUntilItIsTakenOrEnds)
{
    for (const char* ending : {"dial", "idle"}) {
        start();
        tell({"SCRI PICK UP TO RECONNECT 200", "lchold"});
        clock.advance(4s); // the reminder has sounded on the loudspeaker
        EXPECT_THAT(devices.dsp.values(dsp_request::mute),
                    AllOf(Not(IsEmpty()), testing::Each(1U)));
        tell({ending});
        EXPECT_EQ(devices.dsp.last(dsp_request::mute), 0U) << ending;
    }
}

TEST_F(Calls, AReleasedCallWaitsForTheHandsetButNotForEver)
{
    start();
    connect_call();
    ui::pvxui_call_released(phone());
    clock.advance(9s);
    EXPECT_THAT(sent(), IsEmpty());
    clock.advance(1s);
    EXPECT_THAT(sent(), ElementsAre("hu"));
}

TEST_F(Calls, TheSecondsFollowTheLastComma)
{
    start();
    connect_call();
    tell({"callstate 300,Smith, 2nd floor,75"});
    EXPECT_EQ(display.text(), "CONNECT WITH:\n300\n00:01:15\n\n");
    tell({"callstate 400"});
    EXPECT_EQ(display.text(), "CONNECT WITH:\n400\n00:00:00\n\n");
}

TEST_F(Calls, AWaitingCallBeepsOverTheToneAndItsTextDoesNotStopTheClock)
{
    start({"LCD=3"});
    connect_call();
    tell({"wt", "SCRI 5551234567 pending"});
    EXPECT_EQ(tone(), 0x80000005);
    EXPECT_EQ(next_screen(), "ALPHABET:5551234567 PENDING");
    EXPECT_EQ(tone(), tones::ring_back);

    tell({"SCRI"});
    clock.advance(9s);
    EXPECT_EQ(display.text(), "ALPHABET:5551234567 PENDING") << "a long text needs time to scroll";
    EXPECT_EQ(next_screen(), "ALPHABET:00:00:11");
}

TEST_F(Calls, ACallerWhoWaitsBeyondTheEndOfACallIsShownBeneathItsTextUntilTheCallerGivesUp)
{
    const struct {
        std::string lcd;
        std::initializer_list<std::string_view> course; // of the call that the number 300 took
        std::vector<std::string> waits, gives_up;
    } cases[] = {
        {"LCD=0",
         {"ss", "CONNECTED", "callstate 300,,0", "bz", "display CALL END"},
         {"T CALL END\n     200 pending\n"},
         {"T CALL END"}},
        {"LCD=1",
         {"display LINE BUSY", "bz"},
         {"T LINE BUSY\n     200 pending\n"},
         {"T LINE BUSY"}},
        {"LCD=3",
         {"ss", "CONNECTED", "callstate 300,,0", "bz", "display CALL END"},
         {"T ALPHABET:CALL END", "T DTMF:200 PENDING"},
         {"T ALPHABET:CALL END", "T DTMF:300"}},
    };
    for (const auto& [lcd, course, waits, gives_up] : cases) {
        SCOPED_TRACE(lcd + " " + waits.front());
        start({lcd});
        start_dialling();
        type_and_enter("300");
        tell(course);
        display.take_frames();

        tell({"SCRI 200 pending", "LED:ON"});
        EXPECT_THAT(display.take_frames(), ElementsAreArray(waits));
        tell({"SCRI", "LED:OFF"});
        EXPECT_THAT(display.take_frames(), ElementsAreArray(gives_up));
        end_call();
    }
}

TEST_F(Calls, ACallTakenBackWhileDiallingOutlivesTheDiallingTimers)
{
    for (const char* timer : {"INPUT_TIMEOUT=10", "UI_OPMODE=1"}) {
        start({"LCD=3", timer});
        start_dialling();
        tell({"ss", "callstate 200,Bob,0"});
        clock.advance(60s);
        EXPECT_EQ(display.text(), "ALPHABET:00:01:00") << timer;
        EXPECT_THAT(sent(), IsEmpty()) << timer;
    }
}

TEST_F(Calls, ARestartOfCallControlEndsTheCallsSoundAndScreen)
{
    for (const char* sound : {"rg1", "music", "wt"}) {
        start();
        tell({"ci(200,Bob)", sound, "RSIP"});
        EXPECT_EQ(devices.player.playing(), "") << sound;
        EXPECT_EQ(tone(), tones::silence) << sound;
        EXPECT_EQ(display.connections(), 1U);
        EXPECT_THAT(display.text(), HasSubstr("CONNECTING SERVER"));
    }
}

TEST_F(Calls, DoNotDisturbRefusesAndASilentRingerOnlyShows)
{
    start({"ENABLE_DO_NOT_DISTURB=1"});
    tell({"ci(200,Bob)", "rg1"});
    EXPECT_THAT(sent(), ElementsAre("hu", "hu"));
    EXPECT_THAT(display.text(), HasSubstr("Do not disturb"));
    EXPECT_EQ(devices.player.playing(), "");

    start({"ring=0"});
    tell({"ci(200,Bob)", "rg1"});
    EXPECT_EQ(display.text(), "INCOMING CALL:\nBob 200");
    EXPECT_EQ(devices.player.playing(), "");
}

struct CodecCalls : UiScenario {
    CodecCalls() : UiScenario(sound_hardware::codec) {}
};

TEST_F(CodecCalls, RingAndDialThroughTheCodec)
{
    root.write("/usr/au/alarm.au", std::string(160, 'a'));
    devices.codec.paced = true;
    start({"TONE_MODE=UK"});

    tell({"ci(200,Bob)", "rg1"});
    clock.advance(100ms);
    EXPECT_THAT(devices.codec.take_writes(), Contains(bytes(160, 'a')));
    EXPECT_EQ(devices.codec.last(codec_request::port), 1U);
    tell({"ss", "idle"});
    EXPECT_EQ(devices.codec.last(codec_request::port), 0U);
    devices.codec.take_writes();
    devices.codec.take_requests();

    start_dialling();
    press('5');
    using namespace codec_request;
    EXPECT_THAT(devices.codec.take_requests(),
                ElementsAreArray<device_request>({{enable_dtmf, 1},
                                                  {tone_mode, 4},
                                                  {codec_request::tone, tones::dial},
                                                  {tone_mode, 4},
                                                  {stop_tone, 0},
                                                  {dtmf, 5},
                                                  {dtmf, 0}}));
    EXPECT_THAT(devices.codec.take_writes(), IsEmpty());
}

struct SilentCalls : UiScenario {
    SilentCalls() : UiScenario(sound_hardware::none) {}
};

TEST_F(SilentCalls, APhoneWithoutAnAudioDeviceStillCalls)
{
    start({"USER_CMD_ENABLE=1"});
    EXPECT_THAT(display.text(), HasSubstr("CALM VOICE"));

    connect_call();
    tell({"music", "tonef5", "DTMF 1", "lchold", "SCRI 300 pending", "bz"});
    press(std::string{'5', key::mute, key::right});
    EXPECT_EQ(display.text(), "HANDSET: \xFF\xFF\xFF\xFF\xFF");
    EXPECT_THAT(sent(), ElementsAre("5"));
    end_call();

    start_dialling();
    press("*05");
    type_and_enter("200");
    EXPECT_THAT(sent(), ElementsAre("200<NUL>"));
}

} // namespace
} // namespace pvx::test
