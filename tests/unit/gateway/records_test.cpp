#include "gateway/codecs.h"

#include <gmock/gmock.h>

namespace pvx::dolcan {
namespace {

using testing::ElementsAre;

TEST(GatewayRecords, ChannelHasItsWireLayoutAndIsRefusedWhenCutShort)
{
    const channel_info channel{.id = 1,
                               .type = 1,
                               .flag = 3,
                               .local_rtp = ipv4_endpoint{{0x0A000002}, 4000},
                               .remote_rtcp = ipv4_endpoint{{0xC0A80109}, 5061},
                               .codec = media_fmt{"g729a", 18, 8192, 8000, 10, 80, 2, 10}};
    byte_writer out;
    ASSERT_TRUE(encode_channel_info(out, channel));
    EXPECT_EQ(to_hex(out.view()), "01000000"
                                  "01000000"
                                  "03"
                                  "0a0000020fa0"
                                  "000000000000"
                                  "000000000000"
                                  "c0a8010913c5"
                                  "6737323961" +
                                      std::string(2 * 27, '0') +
                                      "12"
                                      "00200000"
                                      "00"
                                      "401f0000"
                                      "0a00"
                                      "5000"
                                      "0200"
                                      "0a00"
                                      "00");

    for (std::size_t size = 0; size <= out.size(); ++size) {
        byte_reader in(out.view().first(size));
        const auto decoded = decode_channel_info(in);
        EXPECT_EQ(decoded.has_value(), size == 33 || size == 84) << size;
        EXPECT_EQ(decoded == channel, size == 84) << size;
    }
}

TEST(GatewayRecords, DescriptionSurvivesTheWireAndOnlyWhole)
{
    const media_gateway_info info{
        std::string(32, 'n'), 7, {build_mg_info({}, "dsp"), {device_type::data, "modem"}}};
    byte_writer out;
    ASSERT_TRUE(encode_media_gateway_info(out, info));
    ASSERT_EQ(out.size(), 35U + 34 + 7 * 51 + 34);

    for (std::size_t size = 0; size <= out.size(); ++size) {
        byte_reader in(out.view().first(size));
        EXPECT_EQ(decode_media_gateway_info(in),
                  size == out.size() ? std::optional(info) : std::nullopt);
    }
}

TEST(GatewayRecords, DeviceBehindOneWithTooManyCodecsIsStillFound)
{
    byte_writer out;
    out.fill(34).u8(2);
    out.u8(2).padded_text("camera", 32).u8(17).fill(17 * 51, 'v');
    out.u8(1).padded_text("dsp", 32).u8(0);

    byte_reader in(out.view());
    const auto info = decode_media_gateway_info(in);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->devices.at(0).codecs.size(), 16U);
    EXPECT_EQ(info->devices.at(1).name, "dsp");
}

TEST(Codecs, PreferenceChoosesFromTheBuiltInList)
{
    const auto chosen = [](const std::optional<std::string>& preference) {
        std::string names;
        for (const media_fmt& codec : build_mg_info(preference, "mg").codecs)
            names += codec.name + " ";
        return names;
    };
    EXPECT_EQ(chosen(std::nullopt), "ulaw alaw g7231 g729 g729a g729ab gsm ");
    EXPECT_EQ(chosen("g729a, ulaw:alaw ulaw"), "g729a ulaw alaw ");
    EXPECT_EQ(chosen(" !ulaw,opus , gsm;alaw"), "gsm ");
    EXPECT_EQ(chosen("ULAW,,alaw"), "");
}

TEST(Codecs, OfferTakesEachAudioCodecOnceUnderTheGatewaysFirstNameForIt)
{
    const std::vector<device_info> devices{
        {device_type::video, "audio", {{"gsm"}}},
        {device_type::audio, "dsp", {{"g729ab"}, {"speex"}, {"alaw"}, {"g729"}}}};
    for (int round = 0; round < 2; ++round) {
        EXPECT_THAT(mg_map_offer(devices),
                    ElementsAre(find_mg_item_by_pt(18), find_mg_item_by_sdp("pcma/8000/1")));
    }
    EXPECT_EQ(find_mg_item_by_pt(18)->mg_codec, "g729ab");
    EXPECT_EQ(find_mg_item_by_pt(101), nullptr);
}

} // namespace
} // namespace pvx::dolcan
