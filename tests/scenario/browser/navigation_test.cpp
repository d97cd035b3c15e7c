// Walking menus, displays and forms forward and back, and the error screens.
#include "tests/scenario/browser/fixture.h"

namespace pvx::test {
namespace {

struct Browsing : BrowserFixture {
    Browsing()
    {
        page("main", R"(<menu title="Main">
                          <item href="sub.xml">Sub</item>
                          <item href="x.xml">X</item>
                        </menu>)");
        page("sub", R"(<menu title="Sub" timeout="10"> <item href="x.xml">X</item> </menu>)");
        page("done", "<display>Done</display>");
    }

    /// Opens the main menu and goes on to a page with these elements.
    std::string reach(std::string_view elements)
    {
        page("x", elements);
        open("main");
        std::string shown = choose(2);
        web.take_requests();
        return shown;
    }

    const std::string main_menu = "menu: Main|Sub|X";
};

TEST_F(Browsing, BackRetracesThePathAndThenCloses)
{
    page("x", R"(<display OnEnterKeyPress="sub.xml">Leaf</display>)");
    EXPECT_EQ(open("127.0.0.1:80/p/main"), main_menu);
    EXPECT_EQ(choose(1), "menu: Sub|X");
    EXPECT_EQ(press('1'), "text: Leaf");
    EXPECT_EQ(press(key::escape), "menu: Sub|X");

    // Coming round to a page again cuts the history at it.
    choose(1);
    EXPECT_EQ(press(key::enter), "menu: Sub|X");
    EXPECT_EQ(press(key::escape), main_menu);
    EXPECT_EQ(press(key::escape), "closed");
}

TEST_F(Browsing, TimeOutGoesBackUnlessAKeyPutsItOff)
{
    open("main");
    choose(1);
    wait(9s);
    press(key::down);
    EXPECT_EQ(wait(9s), "menu: Sub|X");
    EXPECT_EQ(wait(1s), main_menu);
    EXPECT_EQ(wait(1h), main_menu);
}

TEST_F(Browsing, ChoiceIsSentUnderTheItemsOrTheMenusName)
{
    const std::string_view menu = R"(<menu title="T" id="pick" action="done.xml" style="Record">
                                       <hidden name="h">v</hidden>
                                       <item>a</item>
                                       <item id="own" value="b/c" href="done.xml">b</item>
                                     </menu>)";
    EXPECT_EQ(reach(menu), "records: T|a|b");
    for (char no_item : {'*', '0', '3'})
        press(no_item);
    EXPECT_THAT(web.take_requests(), IsEmpty());

    choose(1);
    EXPECT_THAT(web.requests().at(0).text,
                HasSubstr("Content-type: application/x-www-form-urlencoded\r\n"));
    EXPECT_THAT(web.take_requests(), ElementsAre("POST /p/done.xml h=v&pick=1"));

    reach(menu);
    press('2');
    EXPECT_THAT(web.take_requests(), ElementsAre("GET /p/done.xml?h=v&own=b%2Fc"));

    EXPECT_EQ(reach(R"(<menu style="pbook" href="%back"> <item>a</item> </menu>)"), "book: |a");
    EXPECT_EQ(choose(1), main_menu);
    EXPECT_THAT(web.take_requests(), IsEmpty());
}

TEST_F(Browsing, EventsFollowTheAttributeOfTheirName)
{
    const struct {
        std::string_view element, attribute, frame, request;
    } cases[] = {
        {"menu", "OnUpKeyPress", "Ku", "GET /p/to.xml"},
        {"menu", "OnRightKeyPress", "Kr", "GET /p/to.xml"},
        {"menu", "OnEsc", "KB", "GET /p/to.xml"},
        {"menu", "OnHookFlashUp", "$U", "GET /p/to.xml"},
        {"menu", "OnHookFlashUp", "$D", ""},
        {"display", "OnDownKeyPress", "Kd", "GET /p/to.xml"},
        {"display", "OnLeftKeyPress", "Kr", ""},
        {"display", "OnESCKeyPress", "KB", "GET /p/to.xml"},
        {"display", "OnKeyPress", "K*", "GET /p/to.xml?key=%2A"},
        {"display", "OnMenuKeyPress", "KM", "GET /p/to.xml"},
        {"display", "OnHookFlashDown", "$D", "GET /p/done.xml"},
        {"edit", "OnEsc", "KB", "GET /p/to.xml"},
        {"edit", "OnInput", "Iabc", "POST /p/to.xml n=abc"},
        {"edit", "OnInput", "KS", "POST /p/done.xml n="},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(format("%s %s %s", each.element, each.attribute, each.frame));
        reach(
            format(R"(<%s id="n" action="done.xml" %s="to.xml"/>)", each.element, each.attribute));
        send(each.frame[0], each.frame.substr(1));
        const auto requests = web.take_requests();
        EXPECT_EQ(requests.empty() ? "" : requests[0], each.request);
    }
}

TEST_F(Browsing, ActionSaysWhereBackLeads)
{
    page("x", R"(<display action="/p/main.xml">Leaf</display>)");
    open("main");
    choose(1);
    choose(1);
    EXPECT_EQ(press(key::escape), main_menu);

    reach(R"(<display action="done.xml" timeout="2" OnTimedOut="%back">Leaf</display>)");
    EXPECT_EQ(wait(2s), "text: Done");

    page("x", R"(<display action="close">First</display>)");
    open("x");
    EXPECT_EQ(press(key::escape), "closed");
}

TEST_F(Browsing, FormIsWalkedForwardAndBackAndPostedWhole)
{
    reach(R"(<edit title="T" action="done.xml" OnEsc="main.xml" charset="DTMF" timeout="5">
               <input id="name" title="Name" charset="ALPHABET">Al</input>
               <input title="Number">7</input>
             </edit>)");
    EXPECT_THAT(display.top().frames, testing::IsSupersetOf({"I Name:\nAl", "S ALPHABET", "L 2"}));
    EXPECT_EQ(enter("Bob B"), "input: Number:|7");
    EXPECT_EQ(display.top().charset, "DTMF");

    wait(4s);
    press('1');
    wait(4s);
    EXPECT_EQ(press(key::escape), "input: Name:|Bob B");
    EXPECT_EQ(press(key::enter), "input: Number:|7");
    EXPECT_EQ(enter("42"), "text: Done");
    EXPECT_THAT(web.take_requests(), ElementsAre("POST /p/done.xml name=&Number=42"));

    EXPECT_EQ(press(key::escape), "input: Name:|Al");
    EXPECT_EQ(press(key::escape), main_menu);
}

TEST_F(Browsing, PasswordIsNeitherShownNorLogged)
{
    page("x", R"(<edit action="done.xml">
                   <hidden name="h">1</hidden>
                   <passwd id="pin">preset</passwd>
                   <input id="n"/>
                 </edit>)");
    testing::internal::CaptureStderr();
    const std::string first = open("x");
    enter("hunter2");
    const std::string again = press(key::escape);
    enter("hunter2");
    enter("5");
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(first, "password: pin:|");
    EXPECT_EQ(again, "password: pin:|");
    EXPECT_EQ(web.take_requests().back(), "POST /p/done.xml h=1&pin=hunter2&n=5");
    EXPECT_THAT(log, HasSubstr("browser->items[1]=(pin)"));
    EXPECT_THAT(log, Not(HasSubstr("hunter2")));
}

TEST_F(Browsing, FormThatCannotBePostedDoesNotTravelInTheNextQuery)
{
    EXPECT_EQ(reach(R"(<edit> <passwd id="pin"/> </edit>)"), "password: pin:|");
    EXPECT_EQ(enter("hunter2"), "text: Lost action file");
    EXPECT_EQ(wait(3s), main_menu);
    EXPECT_THAT(web.take_requests(), ElementsAre("GET /p/main.xml"));
}

TEST_F(Browsing, ErrorsShowForThreeSecondsAndLeadToTheFirstPage)
{
    const std::string ok = "HTTP/1.0 200 OK\r\n\r\n";
    const std::pair<std::string, std::string> cases[] = {
        {"HTTP/1.0 403 Keep out\r\n\r\n", "Keep out"},
        {"SSH-2.0\r\n", "Connection failed"},
        {ok, " error"},
        {ok + "<page> <menu> </page>", " error"},
        {ok + "<page> <display>cut short</display>", " error"},
        {ok + "<page a\" b=\"c\">\x1F", " error"}, // the parser must not leak its root
        {ok + "<p> <display>" + repeated("a ", 17000) + "</display></p>", " error"},
        {ok + "plain text", " error"},
        {ok + "\xFF\xFE<", " error"},
        {ok + "<p> <menu> <text/> </menu> </p>", "File.xml Error"},
        {ok + "<p> <menu>" + repeated(" <item/>", 101) + "</menu> </p>", "File.xml Error"},
        {ok + "<p> <edit>" + repeated(" <input/>", 50) + "</edit> </p>", "File.xml Error"},
    };
    open("main");
    for (const auto& [answer, message] : cases) {
        web.answer("/p/x.xml", answer);
        EXPECT_EQ(choose(2), "text: " + message) << answer;
        EXPECT_EQ(wait(2900ms), "text: " + message);
        EXPECT_EQ(wait(100ms), main_menu);
    }
    EXPECT_EQ(reach("<menu>" + repeated(" <item/>", 100) + "</menu>"),
              "menu: " + repeated("|", 100));
}

TEST_F(Browsing, BrowserThatHasNothingToShowGivesTheScreenBack)
{
    open("main");
    EXPECT_EQ(open("missing"), "text: Not Found");
    EXPECT_EQ(wait(3s), "closed");

    page("x", R"(<set name="a" value="1"/>)");
    EXPECT_EQ(open("x"), "closed");

    // Also after a page that failed and closed the browser in one go.
    page("broken", R"(<menu action="close"> <display/> </menu>)");
    EXPECT_EQ(open("broken"), "closed");
    EXPECT_EQ(open("x"), "closed");

    EXPECT_FALSE(ui::browser_show(*browser, "main.xml"));
    EXPECT_EQ(wait(0s), "closed");

    open("main");
    web.stop();
    EXPECT_EQ(choose(1), "text: Connection failed");
    EXPECT_EQ(wait(5s), "closed");
}

TEST_F(Browsing, PageOfAnotherServerGetsTheFormAndIsFetchedThereAgain)
{
    other_web.page("/far.xml", R"(<p> <display OnEnterKeyPress="/p/done.xml">Far</display> </p>)" +
                                   repeated(" ", 1000));
    reach(format(R"(<menu id="n"> <item href="http://127.0.0.1:%d/far.xml"/> </menu>)",
                 other_web.port()));
    EXPECT_EQ(choose(1), "text: Far");
    EXPECT_EQ(press(key::enter), "text: Done");
    EXPECT_EQ(press(key::escape), "text: Far");
    EXPECT_THAT(other_web.take_requests(), ElementsAre("GET /far.xml?n=1", "GET /far.xml"));
}

TEST_F(Browsing, ExitTextLeadsToItsActionOrOut)
{
    EXPECT_EQ(reach(R"(<exit timeout="5" action="done.xml">Bye</exit>)"), "text: Bye");
    EXPECT_EQ(wait(5s), "text: Done");
    reach(R"(<exit timeout="5">Bye</exit>)");
    EXPECT_EQ(press(key::escape), "closed");
}

TEST_F(Browsing, WithoutTheFilterExitEndsTheProgramWithItsCode)
{
    page("x", R"(<exit timeout="5" code="3">Bye</exit>)");
    browser = ui::browser_create("127.0.0.1", 80, "/p/main.xml");
    ASSERT_TRUE(ui::browser_show(*browser, "x")); // beside the default page
    EXPECT_EQ(ui::app_run(), 3);
    EXPECT_EQ(clock.elapsed(), 5s);
}

} // namespace
} // namespace pvx::test
