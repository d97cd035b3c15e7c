// Start-up, the idle screen, the menu keys and the levels.

#include "common/files.h"
#include "common/syscfg.h"
#include "runtime/signals.h"
#include "tests/scenario/pvxui/support/scenario.h"

#include <unistd.h>

namespace pvx::test {
namespace {

using namespace std::string_literals;

using Startup = UiScenario;

TEST_F(Startup, EndsOnlyProgramsWithCallControlsWholeName)
{
    int signals = 0;
    const ui::signal_watch watch(SIGTERM, [&] { ++signals; });
    const std::pair<std::string, int> command_lines[] = {
        {"dolcan\0--syscfg"s, 1}, {"/usr/bin/dolcan", 1}, {"pvx", 1},
        {"xdolcan", 0},           {"/bin/pvxui", 0},      {"vi\0/bin/dolcan"s, 0},
    };
    for (const auto& [command_line, expected] : command_lines) {
        root.write(format("/proc/%d/cmdline", ::getpid()), command_line);
        signals = 0;
        ASSERT_TRUE(launch());
        EXPECT_EQ(signals, expected) << command_line;
    }
}

TEST_F(Startup, SetsTheContrastOfEachKindOfDisplay)
{
    ASSERT_TRUE(launch({"gray=2"}));
    EXPECT_THAT(devices.gpio.take_requests(), ElementsAreArray<device_request>({{10, 1}, {11, 0}}));

    ASSERT_TRUE(launch({"gray=2", "MODEL=6307"}));
    EXPECT_EQ(devices.glcd.last(83), 2U);

    devices.glcd.unplug();
    EXPECT_FALSE(launch({"LCD=1"}));
    ASSERT_TRUE(launch({"LCD=4"})) << "the text display needs no icon device";
    EXPECT_THAT(display.top().frames, IsSupersetOf({"l 3", "r 0"}));
    EXPECT_EQ(saved("LCD_CONTRAST"), "3");
}

TEST_F(Startup, APlainFileInPlaceOfThePipeDoesNotMakeTheLoopSpin)
{
    remove_file("/etc/ipin");
    root.write("/etc/ipin", "");
    start();
    EXPECT_THAT(next_screen(), HasSubstr("CALM VOICE"));
}

using Idle = UiScenario;

TEST_F(Idle, TheGraphicScreenFollowsRegistrationAndNetwork)
{
    ASSERT_TRUE(launch({"TZ=GMT-5", "TITLE_ON_LCD=Lobby", "VENID=kro", "USEPPPOE=1"}));
    EXPECT_EQ(display.text(), " 2027-01-15 03:00:00\n\n    Initializing...\n\n\xFD\xFC\xFD\xFE");

    const std::pair<std::string_view, std::string_view> steps[] = {
        {"RSIP", "   CONNECTING SERVER\n\xFD\xFC\xFD\xFE"},
        {"LINK\nSVRD1", "       Lobby\n\xFE\xFD\xFE\xFC"},
        {"MWI2", "       Lobby\n\xFE\xFD\xFE\xFC   VOICE MAIL"},
        {"MWI\nUNPLUG", "Cable Disconnected\n\xFD\xFC\xFE\xFC"},
        {"PLUGNETDOWN SVRD", "NETDOWN SVRD\n\xFE\xFD\xFE\xFC"},
        {"NETUP\nSCRI 200 pending", "     200 pending\n\xFE\xFD\xFE\xFC"},
    };
    for (const auto& [messages, last_line] : steps) {
        write_to_pipe(messages);
        EXPECT_THAT(next_screen(), EndsWith("\n\n     KRO Telecom\n" + std::string(last_line)));
    }
    EXPECT_EQ(getsyscfg("GK_REG"), "REGISTERED");
}

TEST_F(Idle, TheTextScreenShowsWhatMattersMost)
{
    const std::pair<settings, std::string> cases[] = {
        {{"LCD=3"}, "  VOIP PHONE"},
        {{"LCD=3", "TITLE_ON_LCD=Lobby"}, "    Lobby"},
        {{"LCD=3", "TITLE_ON_LCD=" + std::string(500, 'x')}, std::string(15, 'x')},
        {{"LCD=3", "TITLE_ON_LCD=Lobby", "ring=0"}, "RINGER OFF"},
        {{"LCD=3", "ring=0", "ENABLE_DO_NOT_DISTURB=1"}, "DO NOT DISTURB"},
    };
    for (const auto& [store, line] : cases) {
        start(store);
        clock.advance(6s);
        EXPECT_EQ(display.text(), "ALPHABET:" + line);
    }
    tell({"RSIP"});
    EXPECT_EQ(display.text(), "ALPHABET:CONNECTING...");
    EXPECT_TRUE(devices.lit(pin::network_led));
    write_to_pipe("UNPLUG");
    EXPECT_EQ(display.text(), "ALPHABET:WAN DISCONNECT");
}

TEST_F(Idle, OnlyAHeldCallThatTheFarEndGaveBackSoundsAReminderEveryFiveSecondsUntilTheUserAnswers)
{
    const struct {
        std::initializer_list<std::string_view> news;
        int reminders;
    } cases[] = {
        {{"SCRI PICK UP TO RECONNECT 200", "lchold"}, 3},
        // As the handset goes down on calls that the user holds.
        {{"ss", "idle", "SCRI 200 pending", "LED:ON"}, 0},
    };
    for (const auto& [news, reminders] : cases) {
        SCOPED_TRACE(*news.begin());
        start();
        tell(news);
        clock.advance(12s);
        EXPECT_THAT(display.text(), HasSubstr("200"));
        const auto tones_played = devices.dsp.values(dsp_request::tone);
        EXPECT_THAT(tones_played, Contains(tones::indication).Times(reminders));
        EXPECT_THAT(tones_played, Not(Contains(0x80000000U | tones::indication)));
        EXPECT_EQ(on_speaker(), reminders > 0);

        start_dialling();
        clock.advance(3s);
        EXPECT_EQ(tone(), tones::dial);
        EXPECT_FALSE(on_speaker());
    }
}

TEST_F(Idle, MissedCallsAndVoiceMailTakeTurnsAndEnterFollowsTheOneOnShow)
{
    start({"LCD=3", "SIP_VOICE_MAIL=*97"});
    tell({R"(CDR I 200 "Bob" 0 0)", "MWI1"});
    EXPECT_TRUE(display.icon_on("6"));
    for (int second = 0; second < 4; ++second)
        EXPECT_EQ(next_screen(), "ALPHABET: 1 CALL MISSED");
    press(key::enter);
    EXPECT_THAT(web.requests().back().target, StartsWith("/pages/record/unanswered-calls2.xml"));
    ui::browser_close(*phone().browser);

    EXPECT_EQ(next_screen(), "ALPHABET:  VOICE MAIL");
    press(key::enter);
    EXPECT_THAT(sent(), ElementsAre("hd", "*97<NUL>"));
    end_call();

    tell({"READ", "MWI"});
    EXPECT_EQ(next_screen(), "ALPHABET:  VOIP PHONE");
    EXPECT_FALSE(display.icon_on("6"));
    EXPECT_FALSE(devices.lit(pin::network_led));
}

TEST_F(Idle, KeysOpenTheirPages)
{
    const struct {
        std::string setting;
        char key;
        std::string page;
    } cases[] = {
        {"LCD=0", key::menu, "pvxui/main"},
        {"LCD=0", key::up, "record/unanswered-calls2"},
        {"LCD=0", key::down, "record/received-calls2"},
        {"LCD=0", '#', "record/outgoing-calls2"},
        {"LCD=3", key::enter, "record/outgoing-calls2"},
        {"LCD=3", key::phone_book, "phonebook/phonebook"},
        {"MODEL=6307", key::phone_book, "phonebook/phonebook"},
    };
    for (const auto& [setting, key, page] : cases) {
        start({setting});
        press(key);
        EXPECT_THAT(web.take_requests(), ElementsAre(StartsWith("GET /pages/" + page + ".xml")));
    }
}

TEST_F(Idle, ACallGoesOnWhileTheDisplayServerRestarts)
{
    start();
    tell({"ci(200,Bob)", "rg1"});
    display.stop();
    clock.advance(5s);
    display.start();
    clock.advance(1s);
    EXPECT_EQ(display.text(), "INCOMING CALL:\nBob 200");
    press(key::speaker);
    EXPECT_THAT(sent(), ElementsAre("hd"));
}

using Levels = UiScenario;

std::string bar(std::size_t length)
{
    return std::string(length, '\xFF');
}

TEST_F(Levels, TheVolumeShowsForASecondAndIsSavedWhenTheCallEnds)
{
    start({"handset=4"});
    connect_call();
    press(key::right);
    clock.advance(900ms);
    press(key::right);
    clock.advance(900ms);
    EXPECT_EQ(display.text(), "HANDSET: " + bar(6));
    EXPECT_EQ(devices.dsp.last(dsp_request::gain), 5U);
    clock.advance(100ms);
    EXPECT_THAT(display.text(), StartsWith("CONNECT WITH:"));
    EXPECT_EQ(saved("handset"), "4");

    tell({"idle"});
    EXPECT_EQ(saved("handset"), "5");
    EXPECT_EQ(saved("HEADSET_VOL"), std::nullopt);
}

TEST_F(Levels, TheOverlayLeavesNoConnectionBehindWhereverItOpens)
{
    start({"LCD=3"});
    tell({"display NOT REGISTERED"}); // a call's state on the idle screen's connection
    press(key::down);
    EXPECT_EQ(display.text(), "ALPHABET:SPEAKER: ***");
    clock.advance(1s);
    EXPECT_EQ(display.text(), "ALPHABET:NOT REGISTERED");
    EXPECT_EQ(display.connections(), 1U);

    press(key::down);
    tell({"ci(200,Bob)", "rg1"});
    EXPECT_EQ(display.text(), "DTMF:200");
    EXPECT_EQ(display.connections(), 2U);

    press(key::down);
    EXPECT_EQ(display.text(), "ALPHABET:RING:  ");
    EXPECT_EQ(devices.dsp.last(dsp_request::mute), 2U);
    tell({"ss", "idle"}); // the fixture counts the connections that remain
}

TEST_F(Levels, TheContrastStopsAtTheModelsLimitAndIsSavedAfterTwoSeconds)
{
    const struct {
        std::string setting;
        bool call_control_heard;
        int darkest;
    } cases[] = {{"LCD=0", true, 3}, {"LCD=0", false, 3}, {"MODEL=6307", true, 4}};
    for (const auto& [setting, call_control_heard, darkest] : cases) {
        ASSERT_TRUE(launch({setting, "gray=1"}));
        if (call_control_heard)
            tell({"RSIP"});
        press(std::string(5, key::right));
        EXPECT_EQ(display.text(), "LCD CONTRAST: " + bar(darkest + 1) + "\n");
        clock.advance(2s);
        EXPECT_EQ(saved("gray"), std::to_string(darkest));
        EXPECT_THAT(display.text(), StartsWith(" 2027-01-15"));
    }
    EXPECT_EQ(devices.glcd.last(83), 4U);
}

TEST_F(Levels, TheTextDisplaySetsTheRingInIdleAndKeepsItsContrast)
{
    start({"LCD=3", "ring=2"});
    press(std::string{key::right, key::up});
    EXPECT_EQ(display.text(), "ALPHABET:RING: ****");
    press(key::escape);
    EXPECT_EQ(saved("ring"), "3");
    EXPECT_EQ(saved("gray"), "3") << "the next start sends it to the display";
}

} // namespace
} // namespace pvx::test
