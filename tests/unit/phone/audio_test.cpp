#include "phone/audio/dsp.h"
#include "tests/unit/phone/board_fixture.h"

#include <csignal>
#include <numeric>

namespace pvx::ui {
namespace {

using test::sound_hardware;
using testing::ElementsAre;
using testing::IsEmpty;
namespace dsp = test::dsp_request;
namespace codec = test::codec_request;

struct Dsp : testing::Test, test_board {
    Dsp() : test_board({})
    {
        EXPECT_TRUE(open_audio(au));
        opening = devices.dsp.take_requests();
    }

    requests opening;
};

TEST_F(Dsp, OpensOnceAndPlaysEachToneOnce)
{
    EXPECT_EQ(opening, (requests{{dsp::start_up, 3}}));
    EXPECT_TRUE(open_audio(au));
    for (tone which : {tone::dial, tone::dial, flagged(tone::indication), tone::silence})
        au->play_tone(which);
    EXPECT_THAT(devices.dsp.values(dsp::tone), ElementsAre(0, 1, 0, 0x80000005, 0));
    EXPECT_THAT(devices.dsp.values(dsp::start_up), IsEmpty());
}

TEST_F(Dsp, LoadsLevelsWithinTheirRangeAndSetsTheContrast)
{
    setsyscfg("speaker", "0x4");
    setsyscfg("ring", std::string(300, '9'));
    setsyscfg("gray", "2");
    devices.gpio.take_requests();
    get_settings(au);
    EXPECT_EQ(devices.gpio.take_requests(), (requests{{10, 1}, {11, 0}}));

    save_levels(au);
    EXPECT_THAT(words(root.read("/etc/syscfg").value()),
                testing::UnorderedElementsAre("speaker=4", "handset=3", "ring=5", "gray=2"));
}

TEST_F(Dsp, SwitchesTheOutputAndCarriesTheEchoFilterAcross)
{
    setsyscfg("VPDSP_VGC_E", "0x12");
    setsyscfg("handset", "2");
    pvxui_set_output(au, audio_output::speaker);
    EXPECT_EQ(devices.dsp.take_requests(), (requests{{dsp::port, 1},
                                                     {dsp::voice_gain, 0x100},
                                                     {dsp::echo_mode, 64},
                                                     {dsp::restore_filter, 0},
                                                     {dsp::gain, 3}}));
    pvxui_set_output(au, audio_output::speaker);
    au.ringing = true;
    pvxui_set_output(au, audio_output::handset);
    EXPECT_THAT(devices.dsp.take_requests(), IsEmpty());

    au.ringing = false;
    pvxui_set_output(au, audio_output::handset);
    EXPECT_EQ(devices.dsp.take_requests(), (requests{{dsp::save_filter, 1024},
                                                     {dsp::echo_mode, 0},
                                                     {dsp::voice_gain, 0x112},
                                                     {dsp::port, 0},
                                                     {dsp::gain, 2}}));
    pvxui_set_output(au, audio_output::ring);
    EXPECT_EQ(devices.dsp.last(dsp::restore_filter), 0x5A5A5A5AU);
}

TEST_F(Dsp, GivesUpOnABusyFrontEndAfterElevenAttempts)
{
    devices.dsp.on_request = [](auto& request) { return request.number == dsp::port ? EBUSY : 0; };
    au->set_port(audio_port::speaker);
    EXPECT_EQ(devices.dsp.take_requests(), requests(11, {dsp::port, 1}));
    EXPECT_EQ(clock.elapsed(), 1s);
}

TEST_F(Dsp, GeneratesQueuedKeysOneByOneAndThenUnmutes)
{
    devices.completes_keys = false;
    au.inband_dtmf = true;
    EXPECT_FALSE(au->play_dtmf('A'));
    for (char key : {'1', 'B', '#'})
        au->play_dtmf(key);

    for (const char* generated : {"1", "1#", "1#"}) {
        devices.complete_tone();
        clock.settle();
        EXPECT_EQ(devices.dtmf_keys, generated);
    }
    devices.complete_tone();
    clock.settle();
    EXPECT_EQ(devices.dsp.take_requests(), (requests{{dsp::dtmf, 0x8300},
                                                     {dsp::dtmf, 0x8301},
                                                     {dsp::dtmf, 0x8300},
                                                     {dsp::dtmf, 0x830C},
                                                     {dsp::mute, 0}}));
    au.inband_dtmf = false;
    au.user_mute = true;
    au->play_dtmf('0');
    devices.complete_tone();
    clock.settle();
    EXPECT_EQ(devices.dsp.take_requests(), (requests{{dsp::dtmf, 0x8300}, {dsp::dtmf, 0x810B}}));
}

TEST_F(Dsp, AKeyThatTheDriverRefusesDoesNotBlockTheNext)
{
    devices.dsp.on_request = [generate = devices.dsp.on_request](auto& request) {
        return request.value == 0x8105 ? EIO : generate(request);
    };
    for (char key : std::string_view("5152"))
        au->play_dtmf(key);
    clock.settle();
    EXPECT_EQ(devices.dtmf_keys, "12");
}

TEST_F(Dsp, ADeviceThatGoesAwayIsNoLongerPolled)
{
    const auto registered = registered_sock_count();
    devices.dsp.unplug();
    clock.settle();
    EXPECT_EQ(registered_sock_count(), registered - 1);
}

TEST_F(Dsp, RingsThroughThePlayerAlsoAfterItsRestart)
{
    std::signal(SIGPIPE, SIG_IGN);
    au->play_music("/usr/au/alarm1.au");
    EXPECT_THAT(devices.player.take_commands(),
                ElementsAre("define music -loop 1 -A /usr/au/alarm1.au", "stop", "play music"));
    devices.player.quit();
    au->stop_music();
    devices.player.restart();
    au->play_music("/usr/au/music.au");
    EXPECT_EQ(devices.player.playing(), "/usr/au/music.au");
}

TEST_F(Dsp, ThePlayerSpeaksOneDigitEvery800ms)
{
    mpd player;
    ASSERT_TRUE(mpd_init(player, 0s));
    mpd_play_digit(player, "4.");
    clock.advance(1590ms);
    EXPECT_THAT(devices.player.take_commands(),
                ElementsAre("stop", "define digit -A /usr/au/digit/4.au", "play digit"));
    clock.advance(10s);
    EXPECT_THAT(devices.player.take_commands(),
                ElementsAre("stop", "define digit -A /usr/au/digit/dot.au", "play digit", "stop"));
}

struct Announcement : Dsp {
    Announcement()
    {
        bytes counting(10 * 40);
        std::iota(counting.begin(), counting.end(), 0);
        root.write("/usr/au/digit/1.au", as_text(counting));
        root.write("/usr/au/digit/dot.au", "abc");
    }
};

TEST_F(Announcement, FramesFlowWhileTheLoopStandsStillAndTheLoopClosesTheStream)
{
    auto& stream = devices.dsp_stream;
    au->play_digit("1.1x1");
    auto frames = stream.take_writes();
    ASSERT_EQ(frames.size(), 8U);
    ASSERT_EQ(frames[0].size(), 128U);
    EXPECT_EQ(to_hex(byte_view(frames[0]).first(10)), "010014001400"
                                                      "01000302");

    sleep_for(41ms);
    frames = stream.take_writes();
    ASSERT_EQ(frames.size(), 8U);
    EXPECT_EQ(to_hex(byte_view(frames[2]).first(12)), "0100140adc00"
                                                      "6261ff63ffff");
    EXPECT_EQ(to_hex(byte_view(frames[4]).first(8)), "0100140c0401"
                                                     "2928");

    sleep_for(41ms);
    EXPECT_EQ(stream.take_writes().size(), 5U) << "the 'x' has no sound and ends the text";
    clock.settle();
    EXPECT_THAT(stream.values(dsp::stream), ElementsAre(0x10028, 0xFF0000));
    EXPECT_EQ(stream.open_count(), 0U);
}

TEST_F(Announcement, EndsAtAToneOrARingAndDoesNotStartWithoutASound)
{
    au->play_digit("111");
    au->play_tone(tone::busy);
    EXPECT_EQ(devices.dsp_stream.open_count(), 0U);
    EXPECT_EQ(devices.dsp_stream.take_writes().size(), 8U);

    au->play_digit("111");
    au->play_music("/usr/au/alarm.au");
    clock.advance(1s);
    EXPECT_EQ(devices.player.playing(), "/usr/au/alarm.au");
    EXPECT_EQ(devices.dsp_stream.take_writes().size(), 8U);

    au->play_digit("71");
    EXPECT_EQ(devices.dsp_stream.open_count(), 0U);
    EXPECT_THAT(devices.dsp_stream.take_writes(), IsEmpty());
}

struct Codec : testing::Test, test_board {
    Codec() : test_board({}, sound_hardware::codec) {}

    std::string heard_within(duration time)
    {
        clock.advance(time);
        std::string sound;
        for (const bytes& block : devices.codec.take_writes()) {
            EXPECT_LE(block.size(), 160U);
            sound += as_text(block);
        }
        return sound;
    }
};

TEST_F(Codec, PlaysTonesOfTheCountryAndKeys)
{
    setsyscfg("TONE_MODE", "UK");
    ASSERT_TRUE(open_audio(au));
    setsyscfg("TONE_MODE", "FR");
    for (tone which : {tone::busy, tone::busy, tone::silence})
        au->play_tone(which);
    EXPECT_FALSE(au->play_dtmf('#'));
    EXPECT_TRUE(au->play_dtmf('0'));
    EXPECT_EQ(clock.elapsed(), 100ms);
    au->mute(mute_mode::ringer);

    EXPECT_EQ(devices.codec.take_requests(), (requests{{codec::tone_mode, 4},
                                                       {codec::enable_dtmf, 1},
                                                       {codec::tone_mode, 1},
                                                       {codec::tone, 3},
                                                       {codec::tone_mode, 1},
                                                       {codec::stop_tone, 0},
                                                       {codec::dtmf, 11},
                                                       {codec::dtmf, 0},
                                                       {codec::mute, 2}}));
}

TEST_F(Codec, SetsContrastPortAndGainOnPins)
{
    setsyscfg("gray", "1");
    setsyscfg("speaker", "2");
    ASSERT_TRUE(open_audio(au));
    pvxui_set_output(au, audio_output::speaker);
    au->set_gain(1);
    au->set_gain(4);
    EXPECT_EQ(devices.codec.last(codec::port), 1U);
    EXPECT_EQ(
        devices.gpio.take_requests(),
        (requests{
            {17, 0}, {18, 1}, {24, 1}, {19, 1}, {26, 0}, {19, 0}, {26, 1}, {19, 1}, {26, 1}}));
}

TEST_F(Codec, RepeatsTheRingOrTheMusicUntilStopped)
{
    const std::string ring = std::string(200, 'r') + "!";
    root.write("/usr/au/alarm.au", "plain");
    root.write("/usr/au/alarm.bell.au", ring);
    root.write("/usr/au/music.au", "tune");
    setsyscfg("RING_TONE", "bell");
    ASSERT_TRUE(open_audio(au));

    au->play_music("/usr/au/alarm2.au");
    EXPECT_THAT(heard_within(100ms), testing::StartsWith(ring + ring));
    au->play_music("/usr/au/music.au");
    EXPECT_THAT(heard_within(100ms), testing::StartsWith("tunetune"));
    au->stop_music();
    EXPECT_EQ(heard_within(1s), "");
}

TEST(NoSound, APlayerThatNeverReadsCostsTwoSecondsOnceAndIsFoundLater)
{
    test_board phone({});
    phone.devices.player.quit();
    EXPECT_FALSE(open_audio(phone.au));
    EXPECT_FALSE(open_audio(phone.au));
    EXPECT_THAT(phone.clock.elapsed(), testing::AllOf(testing::Gt(1900ms), testing::Le(2s)));

    EXPECT_TRUE(phone.au.ready);
    phone.au->play_tone(tone::dial);
    pvxui_set_output(phone.au, audio_output::speaker);
    EXPECT_THAT(phone.devices.dsp.take_requests(), IsEmpty());

    phone.devices.player.restart();
    EXPECT_TRUE(open_audio(phone.au));
    phone.au->play_tone(tone::dial);
    EXPECT_EQ(phone.devices.dsp.last(dsp::tone), 1U);
}

} // namespace
} // namespace pvx::ui
