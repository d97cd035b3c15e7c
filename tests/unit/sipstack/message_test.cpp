#include "sipstack/message.h"

#include "common/format.h"
#include "sipstack/body_parts.h"
#include "sipstack/sdp.h"
#include "sipstack/stack_settings.h"

#include <gmock/gmock.h>

namespace pvx::dolcan {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using namespace std::string_view_literals;

std::string info(std::string_view rest)
{
    return format("INFO sip:123%%23@a SIP/2.0\r\nVia: SIP/2.0/UDP b;branch=z9hG4bK1\r\n"
                  "Route: <sip:proxy;lr>\r\nFrom: \"50%%23\" <sip:1@a>;tag=1\r\n"
                  "To: <sip:%%2523%%23@a>\r\nCall-ID: c@d\r\nCSeq: 2 INFO\r\n%s",
                  rest);
}

TEST(Message, PoundStaysUnescapedInUrisOnlyWhenAsked)
{
    const auto message = osip_message_parse2(info("c: text/plain\r\nl: 7\r\n\r\nsip:%23"));
    stack_settings = {};
    EXPECT_THAT(*osip_message_to_str_route(*message), HasSubstr("INFO sip:123%23@a"));

    set_osip_pound_as_alphanum(true);
    EXPECT_THAT(*osip_message_to_str_route(*message),
                AllOf(HasSubstr("INFO sip:123#@a"), HasSubstr("<sip:%2523#@a>"),
                      HasSubstr("\"50%23\""), EndsWith("\r\n\r\nsip:%23")));
    stack_settings = {};
}

TEST(Message, RoutesAreLeftOutOfTheTextButStayInTheMessage)
{
    const auto message = osip_message_parse2(info("\r\n"));
    EXPECT_THAT(*osip_message_to_str_route(*message, route_headers::left_out),
                Not(HasSubstr("Route")));
    EXPECT_THAT(*osip_message_to_str_route(*message), HasSubstr("Route: <sip:proxy;lr>"));
}

TEST(Message, BinaryBodyTravelsByteForByte)
{
    constexpr auto event = "\0\0\0\xA0"sv;
    const auto message = osip_message_parse2(info("\r\n"));
    osip_message_set_content_type(message.get(), "audio/telephone-event");
    ASSERT_TRUE(osip_message_set_body2(*message, as_bytes(event)));
    const std::string text = *osip_message_to_str_route(*message);
    EXPECT_THAT(text, EndsWith("Content-Length:     4\r\n\r\n" + std::string(event)));
    EXPECT_EQ(whole_body_of(*message_parse_event(text)->sip), event);
}

TEST(Message, IsKeptWithoutABodyThatCannotBeTaken)
{
    for (const char* rest : {"Content-Type: text/plain\r\nContent-Length: 200\r\n\r\nshort",
                             "c:\r\n text/plain\r\nl: 200\r\n\r\n",
                             "Content-Type: multipart/mixed;boundary=x\r\nl: 5\r\n\r\nplain"}) {
        const event_ptr event = message_parse_event(info(rest));
        ASSERT_TRUE(event) << rest;
        EXPECT_TRUE(message_is_complete(*event->sip));
        EXPECT_EQ(call_id_of(*event->sip), "c@d");
        EXPECT_NE(event->sip->content_type, nullptr);
        EXPECT_EQ(body_first_part(message_body_of(*event->sip)), std::nullopt);
    }
    EXPECT_FALSE(osip_message_parse2(info("c: text/plain\r\nl: 200\r\n\r\nshort")));
}

// The library's own reader of parts loses memory on the second Content-Type.
TEST(Message, BodyInPartsIsReadAsItsFirstPart)
{
    const std::string body = "--b\r\nContent-Type: a/b\r\nContent-Type: c/d\r\n\r\none\r\n"
                             "--b\r\n\r\ntwo\r\n--b--\r\n";
    for (const char* type :
         {"Content-Type: multipart/mixed;boundary=b", "C :\r\n MULTIPART/mixed; boundary=\"b\""}) {
        const event_ptr event = message_parse_event(
            info(format("Subject: multipart/x\r\n%s\r\nl: %d\r\n\r\n%s", type, body.size(), body)));
        ASSERT_TRUE(event) << type;
        EXPECT_TRUE(has_content_type(*event->sip, "multipart/mixed"));
        EXPECT_EQ(find_header(*event->sip, "Subject"), "multipart/x");
        EXPECT_EQ(body_first_part(message_body_of(*event->sip)), "one");
    }
}

TEST(Message, ListsThatWouldHoldThePhoneUpAreRefused)
{
    const auto repeated = [](std::string_view item, int count) {
        std::string text;
        while (count-- > 0)
            text += item;
        return text;
    };
    for (const char* item : {"\r\nA: b", "\rA: b", ";a", ", <sip:1@a>"}) {
        EXPECT_TRUE(message_parse_event(info("m: <sip:1@a>" + repeated(item, 200) + "\r\n\r\n")));
        EXPECT_FALSE(message_parse_event(info("m: <sip:1@a>" + repeated(item, 5000) + "\r\n\r\n")));
    }
    EXPECT_TRUE(message_parse_event(info("c: a/b\r\nl: 5000\r\n\r\n" + repeated(",", 5000))));

    const std::string sdp = "v=0\r\no=- 1 1 IN IP4 a\r\ns=-\r\nt=0 0\r\nm=audio 1 RTP/AVP 0";
    for (const char* item : {" 8", "\r\na=b"}) {
        EXPECT_TRUE(sdp_parse(sdp + repeated(item, 500)));
        EXPECT_FALSE(sdp_parse(sdp + repeated(item, 5000)));
    }
}

TEST(Message, BrokenStartLineOrHeadersAreRefused)
{
    const std::pair<std::string, const char*> cases[] = {
        {"hello\r\n\r\n", "Could not parse start line of message."},
        {info("no colon\r\n\r\n"), "error in msg_header_parse()."},
    };
    for (const auto& [datagram, complaint] : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(message_parse_event(datagram));
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(complaint));
    }
}

} // namespace
} // namespace pvx::dolcan
