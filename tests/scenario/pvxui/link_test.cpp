// What comes in from call control and the pipe, and the call records that go on to the web server.

#include "phone/link/send.h"
#include "phone/phone_book.h"
#include "tests/scenario/pvxui/support/scenario.h"

namespace pvx::test {
namespace {

using Link = UiScenario;

TEST_F(Link, TheLinesOfASipMessageAreNoCommands)
{
    start();
    tell({"MSG 1 200 hello\nD0900123\nBROWSER http://127.0.0.1/evil.xml\n"});
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_THAT(web.take_requests(), IsEmpty());

    tell({"ss\n  D200 \nBROWSER /pages/news.xml"});
    EXPECT_THAT(sent(), ElementsAre("hd", "200<NUL>"));
    EXPECT_THAT(web.take_requests(), ElementsAre(StartsWith("GET /pages/news.xml")));
}

TEST_F(Link, NoPartOfAnOverlongLineIsACommand)
{
    start();
    tell({std::string(255, 'D') + "0900123\ndisplay after it"});
    EXPECT_EQ(display.text(), "after it");

    // Longer than one read, and then a line that a read cuts in two.
    write_to_pipe(std::string(1024 + 1014, 'D') + "\ndisplay ID0900123\n");
    EXPECT_EQ(display.text(), "ID0900123");
    tell({"idle"});
    write_to_pipe(std::string(300, 'x'));
    write_to_pipe("D0900123\n");
    EXPECT_THAT(sent(), IsEmpty());

    tell({"display " + std::string(246, 'x') + "\n"});
    EXPECT_EQ(display.text(), std::string(246, 'x')) << "254 characters are allowed";
}

TEST_F(Link, ASenderWithoutAnAddressDoesNotTakeCallControlsPlace)
{
    start();
    ASSERT_TRUE(ui::pvxui_send_data("/tmp/.pvxui", "D200\n"));
    clock.settle();
    EXPECT_THAT(sent(), ElementsAre("hd", "200<NUL>"));
}

TEST_F(Link, MessagesCutShortDoNoHarm)
{
    for (const char* lcd : {"LCD=0", "LCD=3"}) {
        start({lcd});
        tell(
            {"",          " ",           "rg",      "ci",   "ci(",       "DTMF",   "D",
             "callstate", "callstate ,", "display", "CDR",  "CDR I \"",  "LED:",   "LED:BLINK 0 -5",
             "LCD:",      "tone",        "tonef",   "LANG", "T_OB_DTMF", "BROWSER"});
        clock.advance(1s);
        EXPECT_THAT(wind_down(), IsEmpty());
    }
}

TEST_F(Link, TheHoldIndicatorFollowsCallControl)
{
    start({"LCD=3"});
    tell({"LED:BLINK 100 400"});
    clock.advance(450ms);
    EXPECT_THAT(devices.gpio.values(pin::hold_led), ElementsAre(0, 1));
    tell({"LED:ON"});
    clock.advance(1s);
    EXPECT_THAT(devices.gpio.values(pin::hold_led), ElementsAre(0, 1, 0));
    tell({"LED:OFF"});
    EXPECT_FALSE(devices.lit(pin::hold_led));
}

struct CallRecords : UiScenario {
    std::string posted(std::string_view message)
    {
        clock.set_date(1'900'000'000);
        tell({message});
        return web.requests().empty() ? "nothing" : web.requests().back().body;
    }
};

TEST_F(CallRecords, ArePostedWithTheirType)
{
    start();
    ASSERT_TRUE(ui::add_item(ui::phonebook_path, {.number = "300", .name = "Carol"}));
    const std::pair<std::string_view, std::string_view> records[] = {
        {R"(CDR I 200 "Bob "/B"/ & co" 1700000000 65)",
         "number=200&name=Bob+%22B%22+%26+co&time=1700000000&duration=65&type=call_in"},
        {R"(CDR O 300 "" 0 25)", "number=300&name=Carol&time=1900000000&duration=25&type=call_out"},
        {R"(CDR I <<unknown>> "" 0 0)",
         "number=&name=&time=1900000000&duration=0&type=missed_call"},
    };
    for (const auto& [message, form] : records)
        EXPECT_EQ(posted(message), form);
    EXPECT_THAT(web.requests().back().text,
                StartsWith("POST /pvxui/calllist_add.xml HTTP/1.0\r\n"
                           "Content-type: application/x-www-form-urlencoded\r\n"
                           "Content-length: 57\r\n\r\n"));
}

TEST_F(CallRecords, GiveUpTheNameAndThenTheNumberToKeepAllFields)
{
    start();
    const std::string rest = "&time=1700000000&duration=65&type=call_in";
    std::string name, shortened;
    for (int count = 0; count < 40; ++count) {
        name += "\xC3\xA9";
        shortened += count < 11 ? "%C3%A9" : "";
    }
    EXPECT_EQ(posted(format("CDR I 200 \"%s\" 1700000000 65", name)),
              "number=200&name=" + shortened + rest);
    EXPECT_EQ(posted(format("CDR I %s \"Bob\" 1700000000 65", std::string(100, '1'))),
              "number=" + std::string(73, '1') + "&name=" + rest);
}

TEST_F(CallRecords, AWebServerThatHangsHoldsThePhoneUpForFiveSeconds)
{
    start({"LCD=3"});
    web.never_answer("/pvxui/calllist_add.xml");
    const milliseconds before = clock.elapsed();
    tell({R"(CDR I 200 "Bob" 0 0)"});
    EXPECT_EQ(clock.elapsed() - before, 5s);

    web.stop();
    tell({R"(CDR I 200 "Bob" 0 0)"});
    EXPECT_EQ(next_screen(), "ALPHABET: 2 CALLS MISSED");
}

} // namespace
} // namespace pvx::test
