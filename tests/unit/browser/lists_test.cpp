// Parameter lists and the page history.
#include "browser/history.h"
#include "browser/page/load.h"
#include "browser/params.h"

#include <gmock/gmock.h>

namespace pvx::ui {
namespace {

TEST(Params, SettingMovesThePairToTheEndAndKeepsTheOthers)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "a=9"},
        {"b=2&a=3", "b=2&a=9"},
        {"x=1&a=2&y=3", "x=1&y=3&a=9"},
        {"ab=1&=2", "ab=1&=2&a=9"},
        {"b=2&", "b=2&a=9"},
        {"/pages/x.xml", "/pages/x.xml?a=9"},
        {"/x.xml?a=1&u=/y", "/x.xml?u=/y&a=9"},
    };
    for (auto [text, expected] : cases) {
        url_add_param(text, "a", "9");
        EXPECT_EQ(text, expected);
    }
}

TEST(Params, NamesMatchWhole)
{
    std::string list = "a=1&ab=2&c=3";
    EXPECT_EQ(url_get_param("page.xml?" + list, "ab"), "2");
    EXPECT_EQ(url_get_param(list, "abc"), std::nullopt);
    EXPECT_EQ(url_del_param(list, "cd"), std::nullopt);
    EXPECT_EQ(url_del_param(list, "ab"), "2");
    EXPECT_EQ(list, "a=1&c=3");
}

bstack history_of(int pages)
{
    bstack history;
    for (int page = 1; page <= pages; ++page)
        EXPECT_TRUE(bstack_push_data(history, format("P%d", page), format("data %d", page)));
    return history;
}

TEST(History, PopStepsBackByOneOrToTheKey)
{
    bstack history = history_of(5);
    EXPECT_EQ(bstack_pop_data(history, "unknown"), std::nullopt);
    EXPECT_EQ(bstack_pop_data(history, ""), "data 4");
    bstack_set_data(history, "P2", "new");
    EXPECT_EQ(bstack_pop_data(history, "P2"), "new");
    EXPECT_EQ(bstack_pop_data(history, ""), "data 1");
    EXPECT_EQ(bstack_pop_data(history, ""), std::nullopt);
    EXPECT_TRUE(history.entries.empty());
    EXPECT_EQ(bstack_current_name(history), "P1");
}

TEST(History, WhatDoesNotFitIsNotStoredAtAll)
{
    bstack history = history_of(15);
    EXPECT_FALSE(bstack_push_data(history, "big", std::string(1024, 'x')));
    EXPECT_FALSE(bstack_push_data(history, std::string(128, 'n'), "data"));
    EXPECT_TRUE(bstack_push_data(history, "P16", std::string(1023, 'x')));
    EXPECT_FALSE(bstack_push_data(history, "P17", "data"));
    EXPECT_EQ(bstack_current_data(history), std::string(1023, 'x'));
}

TEST(AnswerInMemory, GivesItsBodyOrWhatWentWrong)
{
    using testing::FieldsAre;
    EXPECT_THAT(parse_mxmlbuf("HTTP/1.0 200 OK\r\nA: b\r\n\r\nx\n\ny"), FieldsAre(true, "x\n\ny"));
    EXPECT_THAT(parse_mxmlbuf("HTTP/1.0 200 OK\n\nx"), FieldsAre(true, "x"));
    EXPECT_THAT(parse_mxmlbuf("HTTP/1.0 404 Not Found\r\n\r\n"), FieldsAre(false, "Not Found"));
    EXPECT_THAT(parse_mxmlbuf("HTTP/1.0 200 OK\r\n"), FieldsAre(false, "HTTP response error!\n"));
}

} // namespace
} // namespace pvx::ui
