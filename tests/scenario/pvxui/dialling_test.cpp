// From the dial tone to the dial string.

#include "phone/startup.h"
#include "tests/scenario/pvxui/support/scenario.h"

namespace pvx::test {
namespace {

struct Dialling : UiScenario {
    void call_and_hang_up(std::string_view number)
    {
        start_dialling();
        type_and_enter(number);
        end_call();
    }
};

TEST_F(Dialling, TheSettingsShapeTheDialString)
{
    const std::string gateway = "ENDPOINT_MODE=AS_DEFAULT_VOICE_GW";
    const std::string lan = "ENDPOINT_MODE=AS_LAN_PHONE";
    const struct {
        settings store;
        std::string_view typed, message;
    } cases[] = {
        {{gateway, "ACCESS_KEY=9"}, "012", "98612"},
        {{gateway, "ACCESS_KEY=9"}, "0012", "912"},
        {{gateway, "DISABLE_ALL_CID=1"}, "12", "_12"},
        {{lan, "LAN_PHONE_SUBNET=10.1.1."}, "25", "10.1.1.25"},
        {{lan, "LAN_PHONE_SUBNET=10.1.1."}, "10*2*2*25", "10.2.2.25"},
        {{"DISABLE_ALL_CID=1"}, "123", "_123"},
        {{"DISABLE_ALL_CID=1", "ENDPOINT_TYPE=H323"}, "123", "123<NUL>"},
        {{"DIAL_PLAN=0:-0+86|9:-9"}, "9123", "123<NUL>"},
    };
    for (const auto& [store, typed, message] : cases) {
        start(store);
        start_dialling();
        type_and_enter(typed);
        EXPECT_THAT(sent(), ElementsAre(message)) << typed;
    }
}

TEST_F(Dialling, LongInputIsCut)
{
    start({"ENDPOINT_MODE=AS_LAN_PHONE", "LAN_PHONE_SUBNET=10.1.1."});
    const std::string prefix(300, '7');
    const std::string_view arguments[] = {"-x", "--prefix", prefix, "-p"};
    ui::read_command_line(phone(), arguments);

    start_dialling();
    press(std::string(200, '1'));
    clock.advance(5s);
    EXPECT_THAT(sent(), ElementsAre(std::string(31, '7') + std::string(127, '1')));
}

TEST_F(Dialling, ACompleteNumberLeavesAfterASecondUnlessCancelled)
{
    start({"DIAL_PLAN=9xxx:-9"});
    start_dialling();
    press("9123");
    EXPECT_EQ(display.text(), "CONNECTING 9123");
    clock.advance(900ms);
    press(key::cancel);
    clock.advance(2s);
    EXPECT_THAT(sent(), IsEmpty());

    clock.advance(3s);
    EXPECT_THAT(sent(), ElementsAre("912<NUL>"));
    end_call();

    start_dialling();
    press("9124");
    clock.advance(1s);
    EXPECT_THAT(sent(), ElementsAre("124<NUL>"));
}

TEST_F(Dialling, ANumberThatThePlanRefusesEndsWithTheBusyTone)
{
    start({"DIAL_PLAN=1xx:|2xx:"});
    start_dialling();
    type_and_enter("300");
    EXPECT_EQ(display.text(), "CALL END");
    EXPECT_EQ(tone(), tones::busy);
    EXPECT_THAT(sent(), IsEmpty());

    clock.advance(20s);
    EXPECT_THAT(sent(), ElementsAre("hu"));
    EXPECT_EQ(tone(), tones::silence);
}

TEST_F(Dialling, TimeOuts)
{
    const struct {
        settings store;
        std::string_view typed;
        seconds wait;
        std::string_view message;
    } cases[] = {
        {{}, "", 60s, "hu"},
        {{"AUTO_DIAL_TIME=2"}, "12", 2s, "12<NUL>"},
        {{"AUTO_DIAL_TIME=1"}, "12", 5s, "12<NUL>"},
        {{"AUTO_DIAL_DISABLE=1"}, "12", 600s, "hu"},
        {{"LCD=3", "INPUT_TIMEOUT=70"}, "", 70s + 20s, "hu"},
        {{"LCD=3", "INPUT_TIMEOUT=3"}, "", 10s + 20s, "hu"},
    };
    for (const auto& [store, typed, wait, message] : cases) {
        start(store);
        start_dialling();
        press(typed);
        clock.advance(wait - 10ms);
        EXPECT_THAT(sent(), IsEmpty()) << wait.count();
        clock.advance(20ms);
        EXPECT_THAT(sent(), ElementsAre(message)) << wait.count();
    }
}

TEST_F(Dialling, AnUntouchedPhoneStepsThroughItsTonesAndHangsUp)
{
    start({"UI_OPMODE=1", "DIAL_MODE_EXPIRE1=0", "DIAL_MODE_EXPIRE2=4", "DIAL_MODE_TONE2=3"});
    start_dialling();
    for (const auto& [heard, time] : {std::pair{tones::dial, 10s}, {3, 4s}, {113, 10s}}) {
        clock.advance(time - 10ms);
        EXPECT_EQ(tone(), heard);
        clock.advance(10ms);
    }
    EXPECT_EQ(tone(), tones::silence);
    EXPECT_THAT(sent(), ElementsAre("hu"));
}

TEST_F(Dialling, ThePoundKeyIsADigitOrSendsOrRedials)
{
    const struct {
        std::string setting;
        std::vector<std::string> at_once, after_the_pause;
    } cases[] = {
        {"POUND_KEY_AS_DIGIT=1", {}, {"#12#<NUL>"}},
        {"POUND_KEY_AS_DIGIT=2", {"#12<NUL>"}, {}},
        {"POUND_KEY_AS_DIGIT=", {"hd", "hd"}, {"200<NUL>"}},
    };
    for (const auto& [setting, at_once, after_the_pause] : cases) {
        start({setting});
        call_and_hang_up("200");
        start_dialling();
        press("#12#");
        EXPECT_EQ(sent(), at_once) << setting;
        clock.advance(5s);
        EXPECT_EQ(sent(), after_the_pause) << setting;
    }
}

TEST_F(Dialling, TheRedialKeyInIdleDialsTheLastNumberHoweverThatWasDialled)
{
    start({"LCD=3"});
    press(key::redial);
    EXPECT_THAT(sent(), IsEmpty());

    call_and_hang_up("200");
    write_to_pipe("D300\n");
    tell({"dial", "dl"});
    EXPECT_THAT(sent(), ElementsAre("hd", "300<NUL>"));
    EXPECT_EQ(display.text(), "DTMF:300") << "no input field opens";
    end_call();

    press(key::redial);
    tell({"dial", "dl"});
    EXPECT_EQ(display.text(), "DTMF:300");
    EXPECT_EQ(display.top().preset_length, 3);
    EXPECT_EQ(tone(), tones::silence);
    clock.advance(5s);
    EXPECT_THAT(sent(), ElementsAre("hd", "300<NUL>"));
}

TEST_F(Dialling, ANumberTypedOnHookLeavesWithTheHandsetOrTheSpeakerKey)
{
    start();
    for (const bool handset : {true, false}) {
        press('2');
        tell({"dial", "dl"});
        press(std::string{'0', '9', key::cancel, '1'});
        handset ? lift_handset() : press(key::speaker);
        EXPECT_THAT(sent(), ElementsAre("hd", "hd", "201<NUL>"));
        EXPECT_EQ(on_speaker(), !handset);
        end_call();
    }
}

TEST_F(Dialling, AKeyOfARefusedAttemptDoesNotBeginTheNextNumber)
{
    start();
    press('9');
    tell({"idle", "bz"});
    start_dialling();
    EXPECT_EQ(display.text(), "PHONE NO:\n");
}

TEST_F(Dialling, AHotLineIsTheOnlyNumber)
{
    start({"ENABLE_HOT_LINE=1", "HOT_LINE_NUMBER=Support", "DIAL_PLAN=1xx:|2xx:"});
    lift_handset();
    tell({"dial"});
    EXPECT_THAT(sent(), ElementsAre("hd", "Support<NUL>"));
    end_call();

    write_to_pipe("D100\n");
    EXPECT_THAT(sent(), ElementsAre("hd", "Support<NUL>"));
}

TEST_F(Dialling, ANumberDialledWholeIsRewrittenByTheRuleThatItBeginsWith)
{
    start({"DIAL_PLAN=0xxx:-0+86|9xxx:-9"});
    write_to_pipe("D912345\n");
    EXPECT_THAT(sent(), ElementsAre("hd", "12345<NUL>"));
}

TEST_F(Dialling, ANumberThatCannotBeSentClearsTheCall)
{
    start();
    start_dialling();
    control.quit();
    type_and_enter("200");
    EXPECT_THAT(display.text(), HasSubstr("CALM VOICE"));
    EXPECT_EQ(display.connections(), 1U);
}

struct ProgrammableKeys : UiScenario {
    using messages = std::vector<std::string>;

    /// What the key sends in idle, while dialling and during a call.
    std::vector<messages> effects_of(char key)
    {
        std::vector<messages> effects;
        for (int situation = 0; situation < 3; ++situation) {
            if (situation == 1)
                start_dialling();
            if (situation == 2)
                connect_call();
            press(key);
            effects.push_back(sent());
            end_call();
        }
        return effects;
    }

    static settings programmed(const std::string& group, const std::string& value)
    {
        return {group + "_REDEFINE=1", group + "_REDEFINE_MODE=SPEED_DIAL",
                group + "_SPEED_DIAL_NUM=" + value, group + "_CALLING_FUN_NUM=" + value};
    }
};

TEST_F(ProgrammableKeys, EachKeepsItsMeaningUntilItsGroupGivesItANumber)
{
    const struct {
        char key;
        std::string group;
        messages while_dialling, during_call;
    } keys[] = {
        {key::cancel, "F1_KEY", {}, {}},
        {key::message, "F2_KEY", {}, {":conf"}},
        {key::hold, "HOLD_KEY", {":hold"}, {":hold"}},
        {key::transfer, "TRANSFER_KEY", {":transfer"}, {":transfer"}},
        {key::voice_mail, "VOICE_MAIL_KEY", {}, {}},
        {key::conference, "CONF_KEY", {":conf"}, {":conf"}},
        {key::forward, "FORWARD_KEY", {}, {}},
    };
    for (const auto& [key, group, while_dialling, during_call] : keys) {
        start();
        EXPECT_THAT(effects_of(key), ElementsAre(IsEmpty(), while_dialling, during_call)) << group;
        start(programmed(group, "42"));
        EXPECT_THAT(effects_of(key), ElementsAre(ElementsAre("hd", "42<NUL>"),
                                                 ElementsAre("42<NUL>"), ElementsAre("4", "2")))
            << group;
    }
}

TEST_F(ProgrammableKeys, AValueMayBeACommandOrAPageButTheTextDisplayLacksThreeKeys)
{
    start(programmed("HOLD_KEY", ":logout"));
    EXPECT_THAT(effects_of(key::hold), testing::Each(ElementsAre(":logout")));

    start(programmed("F2_KEY", "http://127.0.0.1/pages/news.xml"));
    press(key::message);
    EXPECT_THAT(web.take_requests(), ElementsAre(StartsWith("GET /pages/news.xml")));

    settings store = programmed("CONF_KEY", "42");
    store.emplace_back("LCD=3");
    start(store);
    EXPECT_THAT(effects_of(key::conference),
                ElementsAre(IsEmpty(), ElementsAre(":conf"), ElementsAre(":conf")));
}

TEST_F(ProgrammableKeys, APrefixServesOneNumberAndLapses)
{
    start({"F2_KEY_REDEFINE=1", "F2_KEY_REDEFINE_MODE=PREFIX", "F2_KEY_PREFIX_NUM=179",
           "PREFIX_DIAL_TIMER=8"});
    const auto dial_after = [this](seconds wait) {
        clock.advance(wait);
        start_dialling();
        type_and_enter("200");
        messages dialled = sent();
        end_call();
        return dialled;
    };

    press(key::message);
    EXPECT_THAT(dial_after(1s), ElementsAre("179200<NUL>"));
    EXPECT_THAT(dial_after(0s), ElementsAre("200<NUL>"));
    press(key::message);
    EXPECT_THAT(dial_after(8s), ElementsAre("200<NUL>"));
}

} // namespace
} // namespace pvx::test
