// What the elements of a page do, and pages that are out to do harm.
#include "browser/extensions.h"
#include "common/files.h"
#include "tests/scenario/browser/fixture.h"
#include "tests/support/stream_reading.h"

namespace pvx::test {
namespace {

struct Page : BrowserFixture {
    std::string show(std::string_view elements, std::string_view query = "")
    {
        page("x", elements);
        return open(format("x%s", query));
    }
};

TEST_F(Page, TextsAreJoinedFilledInAndCut)
{
    const std::pair<std::string, std::string> cases[] = {
        {"<display>\n  two\n  words </display>", "two words"},
        {R"(<display blank="3">a\tb\nc\d &lt;</display>)", "   a\tb|c\\d <"},
        {"<display>@(user)/@(use)/@(users)/@()/@(v)/@(open</display>", "Bob B////1&2/@(open"},
        {"<display> <text>a</text><text>skipped</text> <text>b</text> </display>", "a|b|"},
        {"<display>" + repeated("x", 600) + "</display>", repeated("x", 511)},
        {"<display> <text>" + repeated("é", 200) + "</text> </display>", repeated("é", 127)},
        {R"(<display blank="2000000000">a</display>)", repeated(" ", 511)},
    };
    for (const auto& [element, text] : cases)
        EXPECT_EQ(show(R"(<set name="v" value="1&amp;2"/> <set var="user">hidden</set> )" + element,
                       "?user=Bob+B"),
                  "text: " + text);
}

TEST_F(Page, MayBeginWithADeclaration)
{
    for (std::string_view body :
         {"<page>\n<display>Hi</display>\n</page>", "<display>Hi</display>"}) {
        web.page("/top.xml", format("<?xml version=\"1.0\"?>\n%s\n", body));
        EXPECT_EQ(open("/top.xml"), "text: Hi");
    }
}

TEST_F(Page, VariablesJoinEveryRequestAndCannotChangeIt)
{
    page("clear", R"(<del/> <display OnEnterKeyPress="end.xml"/>)");
    show(R"(<set name="a" value="1"/> <set name="b" value="2"/> <set name="ab" value="3"/>
            <set name="c" value="4"/> <del name="c"/> <set name="b">x HTTP/1.0\r\nEvil: y</set>
            <set name="big" value=")" +
         repeated("%", 60) + R"("/>
            <display OnKeyPress="clear.xml?q=a b&#10;c"/>)");
    send('K', " \r\n");
    press(key::enter);
    EXPECT_THAT(web.take_requests(), ElementsAre("GET /p/x.xml",
                                                 "GET /p/clear.xml?q=a%20b%0Ac&key=+%0D%0A"
                                                 "&a=1&ab=3&b=x+HTTP%2F1.0%0D%0AEvil%3A+y",
                                                 "GET /p/end.xml"));

    open("/p/a%0D%0Ab+c%zz%4");
    EXPECT_THAT(web.take_requests(), ElementsAre("GET /p/a%0D%0Ab%20c%zz%4.xml"));
}

TEST_F(Page, SendReachesEachKindOfSocketAndAFailureStopsNothing)
{
    std::string elements = R"(<send path="FOO:/tmp/s">x</send> <send path="TCP:/tmp/no">x</send>)";
    std::vector<unique_fd> sockets;
    for (std::string_view kind : {"udp", "TCP", "DGRAM", "STREAM"}) {
        const bool unix_socket = kind.size() > 3;
        const int type = kind == "TCP" || kind == "STREAM" ? SOCK_STREAM : SOCK_DGRAM;
        const int fd =
            sockets.emplace_back(open_socket(unix_socket ? AF_UNIX : AF_INET, type)).get();
        const std::string path = format("/tmp/%s", kind);
        ASSERT_TRUE(bind_socket(fd, unix_socket ? *socket_address::for_path(path)
                                                : ipv4_endpoint{ipv4_loopback, 0}));
        ::listen(fd, 1);
        elements += format(R"( <send path="%s:%s">on</send>)", kind,
                           unix_socket ? path : to_string(*local_address(fd)->ipv4()));
    }
    EXPECT_EQ(show(elements + " <display>Sent</display>"), "text: Sent");

    for (const unique_fd& socket : sockets) {
        const unique_fd stream = accept_socket(socket.get());
        std::string received;
        read_waiting(stream ? stream.get() : socket.get(), received);
        EXPECT_EQ(received, "on");
    }
}

TEST_F(Page, WriteNeitherCreatesNorTruncatesNorWaits)
{
    root.write("/tmp/file", "123456");
    ASSERT_EQ(::mkfifo(root.path("/tmp/unread").c_str(), 0600), 0);
    show(R"(<write path="/../../tmp/file">ab</write> <write path="/tmp/new">x</write>
            <write path="/tmp/unread">x</write>)");
    EXPECT_EQ(root.read("/tmp/file"), "ab3456");
    EXPECT_FALSE(root.read("/tmp/new"));
}

TEST_F(Page, ExtCallsAModulesMethodsUntilOneFails)
{
    static std::vector<std::string> calls;
    constexpr auto note = [](ui::browser&, const ui::page_element& element) {
        calls.emplace_back(ui::attribute(element, "n").value_or("init"));
        return true;
    };
    static constexpr ui::browser_ext_method methods[] = {{"init", note}, {"note", note}};
    static constexpr ui::browser_ext module{"notes", methods};
    calls.clear();
    ASSERT_TRUE(ui::browser_register_ext(*browser, module));

    EXPECT_EQ(show(R"(<ext type="notes"> <note n="1"/> <nope/> <note n="lost"/> </ext>
                      <ext module="unknown"> <note n="lost"/> </ext>
                      <display>
                        <text>first</text>
                        <ext module="notes"> <operation method="note" n="2">second</operation> </ext>
                      </display>)"),
              "text: first|second|");
    EXPECT_THAT(calls, ElementsAre("init", "1", "2"));
}

TEST_F(Page, FirstBindingOfAnEventRunsAndLastsAsLongAsItsPage)
{
    for (const char* name : {"one", "two"})
        page(name, format(R"(<write path="/tmp/ran">%s</write> <display>unseen</display>)", name));
    page("next", "<display>Next</display>");
    const auto ran_on = [&](char code) {
        root.write("/tmp/ran", "");
        press(code);
        return root.read("/tmp/ran");
    };

    show(R"(<exec page="one.xml" event="OnUpKeyPress"/>)" +
         repeated(R"( <exec page="two.xml" event="OnUpKeyPress"/>)", 7) +
         R"( <exec page="two.xml" event="OnDownKeyPress"/>
             <display OnEnterKeyPress="next.xml">Bound</display>)");
    EXPECT_EQ(ran_on(key::up), "one");
    EXPECT_EQ(ran_on(key::up), "one");
    EXPECT_EQ(ran_on(key::down), "") << "the ninth binding is refused";
    EXPECT_EQ(screen(), "text: Bound");
    EXPECT_EQ(press(key::enter), "text: Next");
    EXPECT_EQ(ran_on(key::up), "");
}

TEST_F(Page, ThatShowsNothingLeavesTheScreenOrGoesOnToItsAction)
{
    page("quiet", R"(<hidden name="h">1</hidden>)");
    page("onward", R"(<menu timeout="0" action="end.xml"> <close/> </menu>)");
    page("end", "<display>End</display>");
    show(R"(<menu title="T"> <item href="quiet.xml"/> <item href="onward.xml"/> </menu>)");
    EXPECT_EQ(choose(1), "menu: T||");
    EXPECT_EQ(choose(2), "text: End");
    EXPECT_THAT(web.take_requests(), ElementsAre("GET /p/x.xml", "GET /p/quiet.xml",
                                                 "GET /p/onward.xml?h=1", "GET /p/end.xml"));
}

TEST_F(Page, ThatRunsItselfEndsOnTheErrorScreen)
{
    for (std::string_view elements :
         {R"(<exec page="x.xml"/> <exec page="x.xml"/> <display>never</display>)",
          R"(<display timeout="0" action="x.xml"/>)"}) {
        EXPECT_EQ(show(elements), "text: File.xml Error");
        EXPECT_THAT(web.take_requests(), testing::SizeIs(testing::AnyOf(8, 9)));
        EXPECT_EQ(wait(3s), "closed");
        web.take_requests();
    }
}

TEST_F(Page, StopsWhereItClosesTheBrowser)
{
    root.write("/tmp/ran", "");
    page("closer", R"(<close/> <write path="/tmp/ran">1</write>)");
    const std::string rest = R"( <write path="/tmp/ran">2</write> <display>late</display>)";
    for (const std::string elements :
         {"<menu> <item/> <exit/> <item/> </menu>", "<edit> <input/> <close/> </edit>",
          R"(<display> <ext type="command"> <exec page="closer.xml"/> <init/> </ext> </display>)"})
        EXPECT_EQ(show(elements + rest), "closed") << elements;

    // Nor does a handler go on after its binding has closed it.
    const std::pair<const char*, const char*> handlers[] = {
        {"menu", "OnMenuChoice"}, {"display", "OnKeyPress"}, {"edit", "OnInput"}};
    for (const auto& [element, event] : handlers) {
        show(format(R"(<exec page="closer.xml" event="%s"/> <%s %s="y.xml" href="y.xml">%s</%s>)",
                    event, element, event, element[0] == 'm' ? " <item/> " : "", element));
        web.take_requests();
        EXPECT_EQ(element[0] == 'e' ? enter("1") : press('1'), "closed") << event;
        EXPECT_THAT(web.take_requests(), IsEmpty());
    }
    EXPECT_EQ(root.read("/tmp/ran"), "");
}

TEST_F(Page, WithoutAnEndIsRefused)
{
    web.answer_without_end("/p/x.xml", "HTTP/1.0 200 OK\r\n\r\n<page>", repeated("word ", 2000));
    EXPECT_EQ(open("x"), "text: /p/x.xml error");
}

TEST_F(Page, NestedBeyondReasonDoesNotExhaustTheStack)
{
    const auto nested = [](int depth) {
        return repeated(" <a>", depth) + repeated("</a>", depth) + " <display>Up</display>";
    };
    EXPECT_EQ(show(nested(8'000)), "text: Up");
    EXPECT_EQ(show(nested(100'000)), "text: /p/x.xml error"); // it would take megabytes
}

} // namespace
} // namespace pvx::test
