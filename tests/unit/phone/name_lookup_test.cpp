#include "phone/name_lookup.h"

#include "tests/support/scripted_web_server.h"
#include "tests/support/stepped_clock.h"

#include <gmock/gmock.h>

namespace pvx::ui {
namespace {

TEST(NameLookup, TakesTheFirstLineOfTheAnswer)
{
    test::stepped_clock clock;
    test::scripted_web_server web;
    clock.neighbours = [&] { web.serve(); };

    web.page("/name", "Front desk  \r\nmore\r\n");
    EXPECT_EQ(phonebook_get_name_by_number("/name", "+1&2"), "Front desk");
    EXPECT_THAT(web.requests().at(0).body, testing::StartsWith("number=%2B1%262"));

    web.stop();
    EXPECT_EQ(phonebook_get_name_by_number("/name", "1"), std::nullopt);
}

} // namespace
} // namespace pvx::ui
