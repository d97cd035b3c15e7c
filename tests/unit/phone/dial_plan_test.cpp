#include "phone/dial_plan.h"

#include "common/syscfg.h"
#include "phone/digit_map.h"
#include "tests/support/temp_root.h"

#include <gmock/gmock.h>

namespace pvx::ui {
namespace {

struct DialPlan : testing::Test {
    /// The digits typed when the number is first complete; empty when it never is.
    static std::string complete_at(std::string_view keys)
    {
        dial_plan plan = create_dial_plan();
        for (std::size_t typed = 1; typed <= keys.size(); ++typed) {
            if (match_dial_rule(plan, keys.substr(0, typed)))
                return std::string(keys.substr(0, typed));
        }
        return "";
    }

    test::temp_root root;
};

TEST_F(DialPlan, TellsWhenTheNumberIsComplete)
{
    const struct {
        const char *rules, *keys, *complete;
    } cases[] = {
        {"0xxxxxxxxxx:", "0123456789012", "01234567890"},
        {"0xxx:", "12345", ""},
        {"9x.:-9", "9123", "91"},
        {"9x.T:", "9123", "91"},
        {"9.:", "9123", ""},
        {"xxx:", "12345", "123"},
        {"[2-8]xx:", "5000", "500"},
        {"[8-2]xx:", "9000", ""},
        {"[135]X:", "377", "37"},
        {"[12x:", "1111", ""},
        {"1xx:|12xxx:", "123456", "12345"}, // the later rule's fixed part takes over
        {"11:|1xx:", "112", ""},            // a literal rule stops the last one
    };
    for (const auto& [rules, keys, complete] : cases) {
        setsyscfg("DIAL_PLAN", rules);
        EXPECT_EQ(complete_at(keys), complete) << rules;
    }
}

TEST_F(DialPlan, RewritesOrRefusesTheNumber)
{
    const struct {
        const char *rules, *number;
        std::optional<std::string> sent;
    } cases[] = {
        {"9x.:-9", "9123", "123"},
        {"0:-0+86", "0755", "86755"},
        {"+9", "123", "9123"},
        {"1xx:1+7", "123", "7123"},
        {"1xT:+0", "1234", "01234"},
        {"900:x", "9001", ""},
        {"1:+0|2:+1", "&12", "&12"},
        {"1xx:+0|2xx:+1", "200", "1200"},
        {"1xx:+0", "2000", "2000"},
        {"1xx:+0|2xx:+1", "3000", std::nullopt},
        {"1:-2|3:", "123", std::nullopt},
        {"1:|2:||3:", "3", std::nullopt},
    };
    for (const auto& [rules, number, sent] : cases) {
        setsyscfg("DIAL_PLAN", rules);
        EXPECT_EQ(dial_plan_matching(number, get_prefix()), sent) << rules;
    }
}

TEST_F(DialPlan, RewritesANumberThatGoesOnPastItsPattern)
{
    const struct {
        const char *rules, *number;
        std::optional<std::string> sent;
    } cases[] = {
        {"9xxx:-9", "9123456", "123456"},
        {"0xxxxxxxxxx:-0+86", "0123456789012", "86123456789012"},
        {"[2-8]xx:+0", "5551234", "05551234"},
        {"1XX:+0|2XX:+1", "2000", "12000"},
        {"1xx:x", "1234", ""},
        {"1:+0|2:+1", "&123", "&123"}, // the star codes' rule
        {"1xx:+0|2xx:+1", "20", std::nullopt},
    };
    for (const auto& [rules, number, sent] : cases) {
        setsyscfg("DIAL_PLAN", rules);
        EXPECT_EQ(dial_plan_matching(number, get_prefix()), sent) << rules << " " << number;
    }
}

TEST_F(DialPlan, AnOverlongPlanLosesWholeRules)
{
    setsyscfg("DIAL_PLAN", "1:+0|2:+" + std::string(300, '7'));
    EXPECT_EQ(get_prefix(), "&xx:star_cmd|1:+0");
    EXPECT_EQ(dial_plan_matching(std::string(127, '1'), get_prefix()), std::nullopt);
}

TEST_F(DialPlan, TheDigitMapCompletesNumbersWhenSwitchedOn)
{
    root.write("/tmp/digit_map", " 13 , 3\n010,2\n77,4000000000\n5xx:|\n2,1");
    EXPECT_EQ(create_dial_plan().d_plan_b, "013xxx:|010xx:|5xx:|02x:|");
    EXPECT_EQ(complete_at("01012345"), "");
    setsyscfg("USE_LOADED_DIGIT_MAP", "1");
    EXPECT_EQ(complete_at("01012345"), "01012");
}

TEST_F(DialPlan, AHugeDigitMapIsCutBetweenRules)
{
    for (const std::string line : {"1,100\n", "12345,2\n1,1\n"}) {
        std::string map;
        while (map.size() < 100'000)
            map += line;
        root.write("/tmp/digit_map", map);
        const std::string rules = create_dial_plan().d_plan_b;
        EXPECT_LE(rules.size(), 8191U);
        EXPECT_THAT(rules, testing::EndsWith("x:|"));
    }
}

} // namespace
} // namespace pvx::ui
