#include "gateway/connection.h"
#include "gateway/mgcli.h"
#include "tests/support/scripted_gateway.h"
#include "tests/support/stepped_clock.h"
#include "tests/support/temp_root.h"

#include <gmock/gmock.h>

namespace pvx::dolcan {
namespace {

using test::scripted_gateway;
using testing::ElementsAre;

struct GatewayClient : testing::Test {
    void SetUp() override
    {
        clock.neighbours = [this] { gateway.serve(); };
        client = create_mgcli("/tmp/mg0");
        ASSERT_TRUE(client);
    }

    mg_session session_with_channel()
    {
        mg_session session = mg_create_session(client.get());
        EXPECT_EQ(mg_open_channel(session, {.id = 1, .type = 1, .flag = 3}), 1U);
        return session;
    }

    test::temp_root root;
    test::stepped_clock clock;
    scripted_gateway gateway;
    std::unique_ptr<mgcli> client;
};

TEST_F(GatewayClient, CarriesACallsMediaFromOpeningToClosing)
{
    ASSERT_EQ(client->info.devices.size(), 1U);
    EXPECT_EQ(client->info.devices[0].codecs.at(2).name, "g729a");

    mg_session session = session_with_channel();
    EXPECT_EQ(mg_get_channel_info(session, 1)->local_rtp, (ipv4_endpoint{ipv4_loopback, 20000}));

    const ipv4_endpoint peer{{0x0A000007}, 4000};
    EXPECT_TRUE(mg_set_channel_info(
        session, 1,
        {.id = 1, .remote_rtp = peer, .codec = media_fmt{"g729a", 18, 0, 8000, 10, 0, 2}}));
    EXPECT_TRUE(mg_set_channel_enable(session, 1, channel_enable::conference));
    EXPECT_TRUE(mg_send_event(session, {mg_event_type::dtmf, 1, {101, '#'}}));
    EXPECT_TRUE(mg_set_session_attr(session, "crypt", "N2C"));
    EXPECT_FALSE(mg_set_session_attr(session, "crypt", std::string(256, 'x')));

    const auto& seen = gateway.last_session();
    EXPECT_EQ(seen.channel().remote, peer);
    EXPECT_EQ(seen.channel().codec.name, "g729a");
    EXPECT_EQ(seen.channel().codec.frames_per_packet, 2);
    EXPECT_EQ(seen.channel().mode, scripted_gateway::conference);
    EXPECT_EQ(seen.digits(), "#");
    EXPECT_THAT(seen.attributes, ElementsAre("crypt=N2C"));
    EXPECT_EQ(mg_get_channel_info(session, 1)->remote_rtp, peer);

    EXPECT_TRUE(mg_close_channel(session, 1));
    EXPECT_EQ(mg_get_channel_info(session, 1), nullptr);
    session = {};
    EXPECT_TRUE(gateway.open_sessions().empty());
}

TEST_F(GatewayClient, RefusalsAndBadRepliesLeaveTheChannelAndTheConnectionUsable)
{
    mg_session session = session_with_channel();
    const channel_info before = *mg_get_channel_info(session, 1);
    const channel_info wanted{.id = 1, .codec = media_fmt{"ulaw"}};

    gateway.refused = {scripted_gateway::set, scripted_gateway::close};
    EXPECT_FALSE(mg_set_channel_info(session, 1, wanted));
    EXPECT_FALSE(mg_close_channel(session, 1));
    for (const bytes& reply : {bytes(), bytes{6, 1}, bytes(65, 6), bytes(3000, 'x')}) {
        gateway.next_reply = reply;
        EXPECT_FALSE(mg_set_channel_info(session, 1, wanted));
    }

    EXPECT_EQ(*mg_get_channel_info(session, 1), before);
    EXPECT_TRUE(mg_set_channel_enable(session, 1, channel_enable::on));
}

TEST_F(GatewayClient, SixteenSessionsAtMostAndAFreedSlotIsTakenAgain)
{
    std::vector<mg_session> sessions;
    for (int i = 0; i < 17; ++i)
        sessions.push_back(mg_create_session(client.get()));
    EXPECT_EQ(sessions[15].index(), 15);
    EXPECT_EQ(sessions[16].index(), -1);

    mg_close_session(sessions[3]);
    const mg_session successor = mg_create_session(client.get());
    mg_close_session(sessions[3]);
    EXPECT_EQ(successor.index(), 3);
}

TEST_F(GatewayClient, HandleFromAnEarlierClientNeverReachesANewSession)
{
    mg_session stale = session_with_channel();
    client = create_mgcli("unix:/tmp/mg0");
    const mg_session fresh = session_with_channel();
    ASSERT_EQ(fresh.index(), 0);

    EXPECT_EQ(stale.index(), -1);
    EXPECT_FALSE(mg_set_channel_enable(stale, 1, channel_enable::on));
    mg_close_session(stale);
    EXPECT_THAT(gateway.open_sessions(), ElementsAre(&gateway.last_session()));
    EXPECT_EQ(gateway.last_session().channel().mode, scripted_gateway::off);
}

TEST_F(GatewayClient, SilentGatewayCostsTwoSecondsOnceAndItsLateReplyIsNotBelieved)
{
    mg_session session = session_with_channel();
    gateway.stalled = true;
    EXPECT_FALSE(mg_set_channel_enable(session, 1, channel_enable::on));
    EXPECT_FALSE(mg_set_channel_enable(session, 1, channel_enable::on));
    EXPECT_EQ(clock.elapsed(), 2s);

    gateway.stalled = false;
    EXPECT_FALSE(mg_set_channel_enable(session, 1, channel_enable::off));
    EXPECT_TRUE(gateway.open_sessions().empty());
}

TEST_F(GatewayClient, VanishedGatewayFailsRequestsWithoutASignal)
{
    mg_session session = session_with_channel();
    gateway.vanish();
    EXPECT_FALSE(mg_set_channel_enable(session, 1, channel_enable::on));
    EXPECT_FALSE(mg_create_session(client.get()));
    EXPECT_FALSE(create_mgcli("/tmp/mg0"));

    gateway.come_back();
    EXPECT_TRUE(create_mgcli("/tmp/mg0"));
}

TEST_F(GatewayClient, AddressesInInternetForm)
{
    const auto endpoint = [](std::string_view text) {
        const auto address = mgcli_parse_address(text);
        return address ? to_string(address->ipv4().value()) : "none";
    };
    EXPECT_EQ(endpoint("tcp:10.0.0.2"), "10.0.0.2:6221");
    EXPECT_EQ(endpoint("010.0.0.2:7000"), "10.0.0.2:7000");
    for (const char* bad : {"10.0.0", "10.0.0.256", "10.0..2", "tcp:/tmp/mg0", "gateway", ""})
        EXPECT_EQ(endpoint(bad), "none") << bad;
}

} // namespace
} // namespace pvx::dolcan
