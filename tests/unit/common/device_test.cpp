#include "common/device.h"

#include "tests/support/stepped_clock.h"
#include "tests/support/temp_root.h"

#include <fcntl.h>
#include <gmock/gmock.h>

namespace pvx {
namespace {

using testing::ElementsAre;
using kind = device_message::kind;

struct StandIn : testing::Test {
    StandIn()
    {
        clock.neighbours = [this] { serve(); };
    }

    void serve()
    {
        if (!link.stream)
            link.stream = accept_socket(listener.get());
        while (const auto message = device_link_receive(link)) {
            seen.push_back(*message);
            if (message->what != kind::write && !silent)
                device_link_answer(link, *message, message->number == 13 ? EINVAL : 0,
                                   bytes(message->what == kind::get ? message->value : 0, 7));
        }
    }

    test::temp_root root;
    test::stepped_clock clock;
    unique_fd listener = device_link_listen(*socket_address::for_path("/dev/dsp"));
    device_link link;
    std::vector<device_message> seen;
    bool silent = false;
    device dsp = device::open("/dev/dsp", O_RDWR);
};

TEST_F(StandIn, SeesWritesAndRequestsInOrderAndItsDataDoesNotMixWithAnswers)
{
    serve();
    send_to(link.stream.get(), bytes{0xE6});

    bytes filter(3);
    EXPECT_EQ(dsp.write(bytes{1, 2}), 2);
    EXPECT_TRUE(dsp.request_value(110, -5));
    EXPECT_TRUE(dsp.request_put(0x40045601, bytes{9}));
    EXPECT_TRUE(dsp.request_get(0x8004561C, filter));
    EXPECT_THAT(filter, ElementsAre(7, 7, 7));

    ASSERT_EQ(seen.size(), 4U);
    EXPECT_THAT(seen[0].data, ElementsAre(1, 2));
    EXPECT_EQ(seen[1].value, -5);
    EXPECT_EQ(seen[2].number, 0x40045601U);
    EXPECT_THAT(seen[2].data, ElementsAre(9));

    EXPECT_EQ(dsp.read(filter), 1);
    EXPECT_EQ(filter[0], 0xE6);
}

TEST_F(StandIn, FailuresComeBackAsErrors)
{
    EXPECT_FALSE(dsp.request_value(13, 0));
    EXPECT_EQ(errno, EINVAL);

    silent = true;
    EXPECT_FALSE(dsp.request_value(1, 0));
    EXPECT_EQ(errno, ETIMEDOUT);

    link = {};
    EXPECT_FALSE(dsp.request_value(1, 0));
    EXPECT_EQ(dsp.write(bytes{1}), -1);
    EXPECT_FALSE(device::open("/dev/missing", O_RDWR));
}

} // namespace
} // namespace pvx
