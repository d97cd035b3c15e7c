#include "sip/message_forms.h"

#include "common/syscfg.h"
#include "tests/support/temp_root.h"

#include <gtest/gtest.h>

namespace pvx::dolcan {
namespace {

TEST(MessageForms, TimeZoneNeedsASignAndAPossibleOffset)
{
    const test::temp_root root;
    EXPECT_EQ(get_timezone(), 0);
    const std::pair<const char*, int> cases[] = {{"GMT-5", -5}, {"+8", 8},     {"GMT8", 0},
                                                 {"-30", 0},    {"GMT+25", 0}, {"gmt+1", 0}};
    for (const auto& [zone, hours] : cases) {
        ASSERT_TRUE(setsyscfg("TZ", zone));
        EXPECT_EQ(get_timezone(), hours) << zone;
    }
}

TEST(MessageForms, NoPartOfAnAddressLeavesItsPlace)
{
    const address_ptr address = make_address("1>\r\n@2", "host:5070", "A \"B\"\r\nX: y");
    ASSERT_TRUE(address);
    EXPECT_EQ(address_to_string(*address), R"("A \"B\"  X: y" <sip:1%3E%0D%0A%402@host:5070>)");
    EXPECT_FALSE(make_address("1", ""));
}

} // namespace
} // namespace pvx::dolcan
