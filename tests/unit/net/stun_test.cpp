#include "net/stun_binding.h"
#include "net/stun_tools.h"
#include "tests/support/hex.h"
#include "tests/support/stepped_clock.h"

#include <gmock/gmock.h>

namespace pvx::dolcan {
namespace {

using test::from_hex;

constexpr const char* mapped = "0001 0008 0001 13c5 c0000207 ";
constexpr ipv4_endpoint mapped_endpoint{{0xC0000207}, 5061};

bytes response(const std::string& attributes, byte_view request = bytes(20))
{
    const bytes body = from_hex(attributes);
    byte_writer out;
    out.be16(0x0101).be16(static_cast<std::uint16_t>(body.size()));
    return out.append(request.subspan(4, 16)).append(body).take();
}

TEST(Stun, SignedRequestHasTheDigestOfRfc3489AndTracesNoPassword)
{
    StunMsg request = stunBuildReqSimple("bob", true, true);
    std::ranges::copy(from_hex("000102030405060708090a0b0c0d0e0f"), request.header.id.begin());
    EXPECT_EQ(stunEncodeMessage(request, "secret"),
              from_hex("0001 0028 000102030405060708090a0b0c0d0e0f 0003 0004 00000006 "
                       "0006 0004 626f6200 0008 0014 4c27ca88701d7b5b0db7e11096fa35ccda91abab"));

    request.password = "secret";
    testing::internal::CaptureStdout();
    stunParseMessage(stunEncodeMessage(request, "secret", true), request, true);
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                AllOf(testing::HasSubstr("Username = bob"), Not(testing::HasSubstr("secret"))));
}

TEST(Stun, EveryAttributeSurvivesTheWire)
{
    const auto [username, password] = stunGetUserNameAndPassword(ipv4_loopback, "one", "two");
    EXPECT_THAT(username, testing::MatchesRegex("7f000001:[0-9a-f]{8}:[0-9a-f]{8}:[0-9a-f]{40}"));
    EXPECT_NE(password, stunCreatePassword(username, "one"));

    const StunMsg sent{.header = {stun_type::binding_response, {1, 2, 3}},
                       .mapped_address = mapped_endpoint,
                       .response_address = ipv4_endpoint{{2}, 2},
                       .change_request = 4,
                       .source_address = ipv4_endpoint{{4}, 4},
                       .changed_address = ipv4_endpoint{{5}, 5},
                       .username = username,
                       .password = password,
                       .error_code = StunErrorAttr{4, 20, "Unknown "},
                       .unknown_attributes = std::vector<std::uint16_t>{0x20, 0x21},
                       .reflected_from = ipv4_endpoint{{11}, 11}};
    StunMsg received;
    EXPECT_TRUE(stunParseMessage(stunEncodeMessage(sent), received));
    EXPECT_EQ(received, sent);
}

TEST(Stun, MalformedMessagesAreRefused)
{
    StunMsg message;
    const bytes good = response(std::string("8022 0004 41424344 ") + mapped);
    EXPECT_TRUE(stunParseMessage(good, message));
    EXPECT_EQ(message.mapped_address, mapped_endpoint);
    for (std::size_t size = 0; size < good.size(); ++size)
        EXPECT_FALSE(stunParseMessage(byte_view(good).first(size), message)) << size;

    for (const std::string& bad : std::vector<std::string>{
             "0001 0008 0002 13c5 c0000207", "0001 0004 0001 13c5", "0001 ffff 0001", "00",
             "0022 0004 41424344", "0006 0006 616263646566", "0008 0004 00000000", "0009 0002 0000",
             "0009 0105" + std::string(2 * 261, '0'), "000a 0014" + std::string(2 * 20, '0')})
        EXPECT_FALSE(stunParseMessage(response(bad), message)) << bad;
}

TEST(StunBinding, BelievesOneAnswerToARecentRequestThatHasAnAddress)
{
    test::stepped_clock clock;
    stun_binding binding;
    const bytes old = stun_binding_request(binding);
    clock.jump(20s);
    const bytes recent = stun_binding_request(binding);
    clock.jump(11s);
    ASSERT_EQ(recent.size(), 28U);

    EXPECT_FALSE(stun_binding_answer(binding, response(mapped)));
    EXPECT_FALSE(stun_binding_answer(binding, response(mapped, old)));
    EXPECT_FALSE(stun_binding_answer(binding, response("", recent)));
    EXPECT_FALSE(stun_binding_answer(binding, response("0001 0008 0002 13c5 c0000207", recent)));

    const bytes answer = response(std::string(mapped) + "0020 0008 0001 0000 00000000", recent);
    EXPECT_EQ(stun_binding_answer(binding, answer), mapped_endpoint);
    EXPECT_FALSE(stun_binding_answer(binding, answer));
}

} // namespace
} // namespace pvx::dolcan
