#include "sipstack/offer_answer.h"

#include <gmock/gmock.h>

namespace pvx::dolcan {
namespace {

const osip_rfc3264 ours{{8, "PCMA/8000"},
                        {0, "PCMU/8000"},
                        {4, "G723/8000"},
                        {18, "G729/8000"},
                        {101, "telephone-event/8000"}};

TEST(OfferAnswer, CodecsMatchByEncodingOrElseByNumber)
{
    const std::tuple<const char*, std::optional<std::string_view>, int> cases[] = {
        {"96", "G723.1/8000", 4},
        {"97", "G729a/8000", 18},
        {"98", "pcmu/8000/1", 0},
        {"0", "speex/8000", -1},
        {"99", "telephone-event/48000", -1},
        {"18", std::nullopt, 18},
        {"180", std::nullopt, -1},
    };
    for (const auto& [payload, encoding, expected] : cases) {
        const audio_codec* codec = osip_rfc3264_find_audio(ours, payload, encoding);
        EXPECT_EQ(codec ? codec->payload_type : -1, expected) << payload;
    }
}

TEST(OfferAnswer, AnswerHasOurOrderThePeersEventTypeAndRefusesTheRest)
{
    const sdp_ptr offer =
        sdp_parse("v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=-\r\nc=IN IP4 10.0.0.1\r\n"
                  "t=0 0\r\nm=video 6000 RTP/AVP 8\r\nm=audio 4000 RTP/AVP 0 9 8 96\r\n"
                  "a=rtpmap:96 telephone-event/8000");
    ASSERT_TRUE(offer);
    EXPECT_THAT(osip_rfc3264_match(ours, *sdp_medias(*offer).at(0)), testing::IsEmpty());

    const sdp_ptr answer = osip_rfc3264_prepare_answer(*offer);
    osip_rfc3264_complete_answer(*sdp_medias(*answer).at(1),
                                 osip_rfc3264_match(ours, *sdp_medias(*offer).at(1)));
    sdp_set_origin(*answer, "u", "7", "10.0.0.2", "name");
    sdp_set_connection(*answer, "0.0.0.0");
    sdp_set_connection(*answer, "10.0.0.2");
    EXPECT_EQ(sdp_to_string(*sdp_clone(*answer)),
              "v=0\r\no=u 7 7 IN IP4 10.0.0.2\r\ns=name\r\nc=IN IP4 10.0.0.2\r\nt=0 0\r\n"
              "m=video 0 RTP/AVP 8\r\nm=audio 0 RTP/AVP 8 0 96\r\na=rtpmap:8 PCMA/8000\r\n"
              "a=rtpmap:0 PCMU/8000\r\na=rtpmap:96 telephone-event/8000\r\n");
}

} // namespace
} // namespace pvx::dolcan
