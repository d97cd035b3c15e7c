#include "sip/rfc2833.h"

#include <gmock/gmock.h>

namespace pvx::dolcan {
namespace {

TEST(Rfc2833, EventGrowsAndThenEndsThreeTimes)
{
    rfc2833_event event = rfc2833_create_event('#').value();
    std::vector<std::string> packets;
    while (const auto packet = rfc2833_fill_buffer(event))
        packets.push_back(to_hex(*packet));
    EXPECT_THAT(packets,
                testing::ElementsAre("0b0700a0", "0b070140", "0b8701e0", "0b8701e0", "0b8701e0"));

    EXPECT_EQ(rfc2833_create_event('*').value().event, 10);
    EXPECT_FALSE(rfc2833_create_event('A'));
}

} // namespace
} // namespace pvx::dolcan
