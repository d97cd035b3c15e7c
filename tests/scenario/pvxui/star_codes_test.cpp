// The star codes, while dialling, in idle and during a call.

#include "common/files.h"
#include "common/syscfg.h"
#include "phone/phone_book.h"
#include "tests/scenario/pvxui/support/scenario.h"

namespace pvx::test {
namespace {

struct StarCodes : UiScenario {
    void dial_with(settings store = {})
    {
        store.emplace_back("USER_CMD_ENABLE=1");
        start(store);
        start_dialling();
    }

    void dial_again()
    {
        end_call();
        start_dialling();
    }
};

TEST_F(StarCodes, SwitchDoNotDisturbWithABeepAndMayBeReplaced)
{
    dial_with({"STAR_CMD_DO_NOT_DISTURB=  *78"});
    devices.dsp.take_requests();
    type_and_enter("*78");
    EXPECT_THAT(devices.dsp.values(dsp_request::tone), Contains(tones::busy));
    EXPECT_EQ(tone(), tones::silence);
    EXPECT_EQ(saved("ENABLE_DO_NOT_DISTURB"), "1");
    EXPECT_THAT(sent(), IsEmpty());
    end_call();
    EXPECT_THAT(display.text(), HasSubstr("Do not disturb"));

    start_dialling();
    type_and_enter("*80");
    EXPECT_THAT(sent(), ElementsAre("*80<NUL>"));

    dial_again();
    press("*85");
    EXPECT_EQ(saved("ENABLE_DO_NOT_DISTURB"), "0");
}

TEST_F(StarCodes, AreNumbersUnlessEnabled)
{
    start();
    start_dialling();
    type_and_enter("*80");
    EXPECT_THAT(sent(), ElementsAre("*80<NUL>"));
    EXPECT_EQ(saved("ENABLE_DO_NOT_DISTURB"), std::nullopt);
}

TEST_F(StarCodes, HideTheCallerIdForOneCallOrForAll)
{
    dial_with();
    const std::pair<std::string_view, std::string_view> calls[] = {
        {"*83*200", "_200"},     {"200", "200<NUL>"}, {"*81*200", "_200"},
        {"*84*200", "200<NUL>"}, {"200", "_200"},     {"*82*200", "200<NUL>"},
    };
    for (const auto& [typed, message] : calls) {
        type_and_enter(typed);
        EXPECT_THAT(sent(), ElementsAre(message)) << typed;
        dial_again();
    }
}

TEST_F(StarCodes, ShowAndSpeakANumberWhichEnterDialsAndADigitReplaces)
{
    root.write("/usr/au/digit/1.au", std::string(40, 'x'));
    dial_with({"SIP_LOCAL_PHONE_NUM=11", "LCD=3"});
    press("*05");
    EXPECT_EQ(display.text(), "ALPHABET:11");
    clock.advance(100s);
    EXPECT_THAT(devices.dsp_stream.take_writes(), SizeIs(2));
    press(key::enter);
    EXPECT_THAT(sent(), ElementsAre("11<NUL>"));

    dial_again();
    press("*057");
    EXPECT_EQ(display.text(), "DTMF:7");
    clock.advance(5s);
    EXPECT_THAT(sent(), ElementsAre("7<NUL>"));
}

TEST_F(StarCodes, FetchTheLastNumbersFromTheWebServer)
{
    web.page("/pages/last_reccall.txt", "201\nolder");
    web.page("/pages/last_miscall.txt", "202");
    web.page("/pages/last_callout.txt", "203\n");
    dial_with();
    for (int list = 1; list <= 3; ++list) {
        press(format("*5%d", list + 3));
        EXPECT_EQ(display.text(), format("20%d", list));
        dial_again();
        press(format("*5%d", list));
        EXPECT_THAT(sent(), ElementsAre(format("20%d<NUL>", list)));
        dial_again();
    }

    web.stop();
    press("*54");
    EXPECT_EQ(display.text(), "0");
}

TEST_F(StarCodes, ACallersNumberCannotBecomeACommand)
{
    web.page("/pages/last_miscall.txt", ":logout");
    dial_with();
    press("*52");
    EXPECT_THAT(web.take_requests(), SizeIs(1));
    EXPECT_THAT(sent(), ElementsAre("hu"));

    // Nor by way of a call list's page, or once its leading digits are gone.
    for (const char* setting : {"ENDPOINT_MODE=AS_DEFAULT_VOICE_GW", "DIAL_PLAN=00:-00"}) {
        start({setting});
        write_to_pipe("D00:logout\n");
        EXPECT_THAT(sent(), ElementsAre("hd", "hu")) << setting;
    }
}

TEST_F(StarCodes, DialAPositionOfThePhoneBook)
{
    dial_with();
    for (const char* number : {"201", "202"})
        ASSERT_TRUE(ui::add_item(ui::phonebook_path, {.number = number}));
    type_and_enter("*502");
    EXPECT_THAT(sent(), ElementsAre("201<NUL>"));

    dial_again();
    type_and_enter("*503");
    EXPECT_THAT(display.take_frames(), Contains("T EMPTY NUMBER!"));
    EXPECT_THAT(sent(), ElementsAre("hu"));
}

TEST_F(StarCodes, StoreOnlyAddressesOfFourNumbersUpTo255)
{
    dial_with();
    for (const char* wrong : {"10*0*0", "10*0*0*", "10**0*1", "10*0*0*256", "999*0*0*1",
                              "10*0*0*1*1", "10*0*0*1#", "10*0*0*0001", ""}) {
        press("*03");
        enter(std::string("*03") + wrong);
        EXPECT_THAT(display.take_frames(), Contains("T ERROR IP ADDR!")) << wrong;
        EXPECT_EQ(getsyscfg("ETH0_IPADDR"), std::nullopt) << wrong;
        dial_again();
    }

    press("*04");
    EXPECT_EQ(getsyscfg("DIS_POUND_KEY_AS_DIGIT_THIS"), "1");
    enter("*04192*168*010*255");
    EXPECT_THAT(display.take_frames(), Contains("T IP ADDR SETTED"));
    EXPECT_EQ(saved("ETH1_IPADDR"), "192.168.10.255") << "010 would be read as octal";
    EXPECT_EQ(saved("ETH1_MODE"), "FIXED");
    EXPECT_THAT(sent(), ElementsAre("hu"));
}

TEST_F(StarCodes, WorkInIdleOnAnUnregisteredPhoneWhichForgetsKeysAfterAPause)
{
    start({"USER_CMD_ENABLE=1"});
    tell({"RSIP"});
    press("*8");
    clock.advance(3s);
    press("0");
    EXPECT_EQ(saved("ENABLE_DO_NOT_DISTURB"), std::nullopt);

    clock.advance(3s);
    press("*0310*0*0*7#");
    EXPECT_EQ(saved("ETH0_IPADDR"), "10.0.0.7");
    EXPECT_THAT(sent(), ElementsAre("hu"));
}

TEST_F(StarCodes, HoldAndTransferDuringACall)
{
    start({"USER_CMD_ENABLE=1", "INBAND_DTMF=1"});
    connect_call();
    press("*42*41*80");
    EXPECT_THAT(sent(), ElementsAre(":hold", ":transfer"));
    EXPECT_EQ(saved("ENABLE_DO_NOT_DISTURB"), std::nullopt);
}

TEST_F(StarCodes, AnUnpluggedPhoneResetsItsNetworkEvenWithCodesDisabled)
{
    start({"ETH0_IPADDR=10.9.9.9"});
    write_to_pipe("UNPLUG");
    press("*317093516");
    EXPECT_THAT(display.take_frames(), Contains("T NET CFG RESTED!"));
    EXPECT_EQ(saved("ETH0_IPADDR"), "192.168.0.1");
    EXPECT_EQ(saved("DEFAULT_ROUTE"), "192.168.0.254");
}

TEST_F(StarCodes, AFactoryResetErasesWithinThePartitionsAndRebootsEvenWhenItFails)
{
    ASSERT_EQ(::mkfifo(root.path("/tmp/svcctl").c_str(), 0600), 0);
    const unique_fd service_control = open_file("/tmp/svcctl", O_RDONLY | O_NONBLOCK);
    const auto reset_output = [&] {
        dial_with();
        testing::internal::CaptureStdout();
        press("*21130475");
        EXPECT_EQ(read_all(service_control.get()), "start reboot");
        return testing::internal::GetCapturedStdout();
    };

    root.write("/dev/fla5", std::string(5000, 'x'));
    root.write("/dev/fla7", "secret");
    EXPECT_THAT(reset_output(), AllOf(HasSubstr("RESET syscfg fail"), Not(HasSubstr("success"))));
    EXPECT_EQ(root.read("/dev/fla5"), std::string(5000, '\0'));
    EXPECT_EQ(root.read("/dev/fla7"), "secret");

    root.write("/dev/fla6", "");
    EXPECT_THAT(reset_output(), HasSubstr("RESET success"));
    EXPECT_EQ(root.read("/dev/fla7"), std::string(6, '\0'));
    EXPECT_EQ(display.text(), "REBOOTING...");
}

} // namespace
} // namespace pvx::test
