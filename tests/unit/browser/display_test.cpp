#include "browser/display/ui_state.h"
#include "runtime/app.h"
#include "tests/support/scripted_display.h"
#include "tests/support/stepped_clock.h"
#include "tests/support/temp_root.h"

#include <gmock/gmock.h>

namespace pvx::ui {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

struct recorder : ui_client {
    std::vector<std::string> take() { return std::exchange(events, {}); }

    std::vector<std::string> events;
};

int record(recorder& owner, std::string_view event, std::string_view data)
{
    owner.events.push_back(format("%s(%s)", event, data));
    return 7;
}

void close_client(recorder& owner)
{
    ui_client_close(owner);
}

constexpr ui_state_event<recorder> recording_state[] = {
    {"OnKeyPress", record},       {"OnKeyPress", close_client}, {"OnRedefineKeyPress", record},
    {"OnUpDownKeyPress", record}, {"OnHookFlashUp", record},    {"OnHookFlashDown", record},
    {"OnActiveConn", record},     {"OnNoActiveConn", record},   {"OnInput", record},
    {"OnSKeyPress", record},      {"OnTimedOut", record},       {"OnESCKeyPress", close_client},
};

struct Display : testing::Test {
    Display()
    {
        clock.turn = app_turn;
        clock.neighbours = [this] { server.serve(); };
        open(client);
    }

    static void open(recorder& owner)
    {
        EXPECT_TRUE(ui_client_open(owner));
        ui_client_load_state(owner, "RECORDING", recording_state, no_timeout);
    }

    std::vector<std::string> events_of(std::string_view stream)
    {
        server.send_raw(stream);
        clock.settle();
        return client.take();
    }

    /// The text of each of the server's screens, from the bottom up.
    std::vector<std::string> screens()
    {
        clock.settle();
        std::vector<std::string> texts;
        for (std::size_t depth = server.connections(); depth-- > 0;)
            texts.push_back(server.top(depth).text);
        return texts;
    }

    test::temp_root root;
    test::stepped_clock clock;
    test::scripted_display server;
    recorder client;
};

TEST_F(Display, DrawingBecomesFrames)
{
    const std::vector<std::string> lines{"A", "", "C"};
    ui_client_input(client, "PHONE NO:\n", "DTMF", 0);
    ui_client_input_password(client, "PIN:123", "dtmf", 3);
    ui_client_menu(client, lines);
    ui_client_menu_canlocate(client, lines, 26);
    EXPECT_TRUE(ui_client_display(client, std::string(8186, 'x')));
    EXPECT_FALSE(ui_client_display(client, std::string(8187, 'y')));
    clock.settle();
    EXPECT_THAT(server.take_frames(),
                ElementsAre("I PHONE NO:\n", "S DTMF", "P PIN:123", "L 3", "M A\n\nC", "M A\n\nC",
                            "p 1a", "T " + std::string(8186, 'x')));
}

TEST_F(Display, FramesBecomeEvents)
{
    EXPECT_THAT(events_of("K00015K0001\x0AK0001uK0001\xC1K0001\xE0$0001U$0001xF0001XF0001Y"
                          "I0000Z0001aI0002hi"),
                ElementsAre("OnKeyPress(5)", "OnRedefineKeyPress(10)", "OnUpDownKeyPress(u)",
                            "OnKeyPress(\xE0)", "OnHookFlashUp()", "OnHookFlashDown()",
                            "OnActiveConn(Y)", "OnInput(hi)"));
}

TEST_F(Display, PiecesArePutTogetherAndAnOverlongFrameIsSkippedWhole)
{
    std::string stream = "I0300";
    for (int count = 0; count < 50; ++count)
        stream += "K00019";
    stream += "I0003ab";
    for (char byte : stream)
        ASSERT_THAT(events_of({&byte, 1}), IsEmpty());
    EXPECT_THAT(events_of("c"), ElementsAre("OnInput(abc)"));
}

TEST_F(Display, HandlerThatClosesTheClientEndsItsEvents)
{
    EXPECT_THAT(events_of("K00011K0001BK00012"), ElementsAre("OnKeyPress(1)"));
    EXPECT_EQ(server.connections(), 0U);
    EXPECT_EQ(ui_client_emit_event(client, "OnKeyPress"), event_not_handled);
}

TEST_F(Display, BouncingSpeakerKeyCountsOnceAndGoesToTheFirstClient)
{
    recorder page;
    open(page);
    for (int bounce = 0; bounce < 3; ++bounce) {
        server.key(test::key::speaker);
        clock.advance(240ms);
    }
    EXPECT_THAT(client.take(), IsEmpty());
    clock.advance(10ms);
    EXPECT_THAT(client.take(), ElementsAre("OnSKeyPress(R)"));
    EXPECT_THAT(page.take(), IsEmpty());
}

TEST_F(Display, StateTimesOutOnceUnlessAnotherIsLoaded)
{
    ui_client_load_state(client, "A", recording_state, 5s);
    clock.advance(4s);
    ui_client_load_state(client, "B", recording_state, -1s);
    clock.advance(1min);
    EXPECT_THAT(client.take(), IsEmpty());

    ui_client_load_state(client, "C", recording_state, 300ms);
    clock.advance(1min);
    EXPECT_THAT(client.take(), ElementsAre("OnTimedOut()"));
    EXPECT_EQ(ui_client_emit_event(client, "OnHookFlashUp"), 7);
    EXPECT_EQ(ui_client_emit_event(client, "OnHookFlashUP"), event_not_handled);
}

TEST_F(Display, OverlayUncoversWhatItLayOnAndLeavesNoConnection)
{
    const auto overlay = [&] {
        change_channel(client, display_channel::overlay);
        ui_client_display2(client, "volume");
    };
    ui_client_display(client, "idle");
    overlay();
    overlay();
    EXPECT_THAT(screens(), ElementsAre("idle", "volume"));
    close_channel(client, display_channel::overlay);
    EXPECT_EQ(current_channel(client), display_channel::main);

    overlay();
    EXPECT_TRUE(change_channel(client, display_channel::call));
    ui_client_display(client, "call");
    EXPECT_THAT(screens(), ElementsAre("idle", "call"));
    overlay();
    EXPECT_FALSE(change_channel(client, display_channel::call));
    close_channel(client, display_channel::overlay);
    EXPECT_EQ(current_channel(client), display_channel::call);

    overlay();
    change_channel(client, display_channel::main);
    EXPECT_THAT(screens(), ElementsAre("idle", "volume"));
    close_channel(client, display_channel::overlay);
    EXPECT_THAT(screens(), ElementsAre("idle"));
}

TEST_F(Display, ReturningServerGetsEveryScreenAgainInItsOrder)
{
    recorder page;
    open(page);
    ui_client_display(client, "old");
    ui_client_display(client, "idle");
    ui_client_display(page, "page");
    ui_client_show_icon_on(client, "6");
    clock.settle();

    server.stop();
    EXPECT_FALSE(ui_client_display(page, "next page")); // the newer connection notices first
    clock.advance(2500ms);
    change_channel(client, display_channel::call);
    ui_client_display(client, "ALPHABET:Bob");
    ui_client_display(client, "DTMF:200");
    clock.advance(1min);

    server.start();
    clock.advance(1s);
    EXPECT_THAT(screens(), ElementsAre("idle", "next page", "DTMF:200"));
    EXPECT_THAT(server.top(0).frames, ElementsAre("T ALPHABET:Bob", "T DTMF:200"));
    EXPECT_THAT(server.top(2).frames, ElementsAre("T idle", "N 6"));
    EXPECT_THAT(events_of("K00011"), ElementsAre("OnKeyPress(1)"));
    EXPECT_FALSE(time_to_next_timer());
}

TEST_F(Display, SlowServerLosesNothingAndAStuckOneGetsARedraw)
{
    const auto text = [](int number) { return format("%8000d", number); };
    server.stalled = true;
    int accepted = 0;
    while (ui_client_display(client, text(accepted)))
        ASSERT_LT(++accepted, 10'000);
    server.stalled = false;
    clock.advance(1s);
    EXPECT_THAT(server.top().frames, ElementsAre("T " + text(accepted)));

    // One frame less than that is more than the kernel takes, and arrives all the same.
    server.take_frames();
    for (int number = 1; number < accepted; ++number)
        ASSERT_TRUE(ui_client_display(client, text(number)));
    clock.settle();
    EXPECT_EQ(std::ssize(server.take_frames()), accepted - 1);
    EXPECT_EQ(server.text(), text(accepted - 1));
}

} // namespace
} // namespace pvx::ui
