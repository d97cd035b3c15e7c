// The page browser as the phone sets it up, between a scripted display and a scripted web server.
#pragma once

#include "browser/browser.h"
#include "common/format.h"
#include "runtime/app.h"
#include "runtime/socket_registry.h"
#include "runtime/timer.h"
#include "tests/support/scripted_display.h"
#include "tests/support/scripted_web_server.h"
#include "tests/support/stepped_clock.h"
#include "tests/support/temp_root.h"

#include <gmock/gmock.h>

namespace pvx::test {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

struct BrowserFixture : testing::Test {
    BrowserFixture()
    {
        clock.turn = ui::app_turn;
        clock.neighbours = [this] {
            display.serve();
            web.serve();
            other_web.serve();
        };
        ui::browser_filter_exit(*browser);
    }

    ~BrowserFixture() override
    {
        ui::browser_close(*browser);
        EXPECT_EQ(ui::registered_sock_count(), 0U);
        EXPECT_FALSE(ui::time_to_next_timer());
    }

    /// Serves the elements as /p/NAME.xml.
    void page(std::string_view name, std::string_view elements)
    {
        web.page(format("/p/%s.xml", name), format("<page>\n%s\n</page>\n", elements));
    }

    // Each of these lets the browser do its work, and gives the screen that it ends on.

    std::string open(std::string_view name)
    {
        EXPECT_TRUE(ui::browser_show(*browser, name.starts_with('/') || contains(name, ":")
                                                   ? std::string(name)
                                                   : format("/p/%s", name)));
        return wait(0s);
    }

    std::string press(char code) { return send('K', {&code, 1}); }
    std::string choose(int line) { return send('C', std::to_string(line)); }
    std::string enter(std::string_view input) { return send('I', input); }

    std::string send(char type, std::string_view payload)
    {
        display.send(type, payload);
        return wait(0s);
    }

    std::string wait(duration time)
    {
        clock.advance(time);
        return screen();
    }

    /// As in "menu: Title|First|Second", or "closed".
    std::string screen() const
    {
        static const std::map<char, std::string_view> kinds = {
            {'\0', "blank"}, {'T', "text"},  {'M', "menu"},    {'R', "records"},
            {'B', "book"},   {'I', "input"}, {'P', "password"}};
        if (display.connections() == 0)
            return "closed";
        return format("%s: %s", kinds.at(display.top().kind), on_one_line(display.text()));
    }

    static std::string on_one_line(std::string text)
    {
        std::erase(text, '\r');
        std::ranges::replace(text, '\n', '|');
        return text;
    }

    static std::string repeated(std::string_view text, int count)
    {
        std::string all;
        while (count-- > 0)
            all += text;
        return all;
    }

    temp_root root;
    stepped_clock clock;
    scripted_display display;
    scripted_web_server web;
    scripted_web_server other_web{scripted_web_server::role::other_server};
    ui::browser_handle browser = ui::browser_create("127.0.0.1", 80);
};

} // namespace pvx::test
