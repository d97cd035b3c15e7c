#include "sipstack/header_names.h"

#include "common/format.h"
#include "common/text.h"
#include "sipstack/message.h"

#include <gmock/gmock.h>

namespace pvx::dolcan {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The compact forms that the IANA registry of SIP header fields lists.
constexpr struct {
    const char* name;
    const char* letter;
    bool read_by_library; // into a member of its own, so never in the list of other headers
} registered[] = {
    {"Accept-Contact", "a", false},  {"Referred-By", "b", false},
    {"Content-Type", "c", true},     {"Request-Disposition", "d", false},
    {"Content-Encoding", "e", true}, {"From", "f", true},
    {"Call-ID", "i", true},          {"Reject-Contact", "j", false},
    {"Supported", "k", false},       {"Content-Length", "l", true},
    {"Contact", "m", true},          {"Identity-Info", "n", false},
    {"Event", "o", false},           {"Refer-To", "r", false},
    {"Subject", "s", false},         {"To", "t", true},
    {"Allow-Events", "u", false},    {"Via", "v", true},
    {"Session-Expires", "x", false}, {"Identity", "y", false},
};

std::string upper(std::string_view text)
{
    std::string shouted(text);
    for (char& c : shouted)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return shouted;
}

message_ptr request_with(std::string_view headers)
{
    const event_ptr event = message_parse_event(
        format("NOTIFY sip:101@a SIP/2.0\r\nVia: SIP/2.0/UDP b;branch=z9hG4bK1\r\n"
               "From: <sip:1@a>;tag=1\r\nTo: <sip:101@a>\r\nCall-ID: c@d\r\nCSeq: 2 NOTIFY\r\n"
               "%sContent-Length: 0\r\n\r\n",
               headers));
    return event ? message_clone(*event->sip) : nullptr;
}

TEST(HeaderNames, EachCompactFormIsItsLongName)
{
    for (const auto& [name, letter, read_by_library] : registered) {
        SCOPED_TRACE(name);
        for (const std::string& spelled :
             {std::string(name), upper(name), std::string(letter), upper(letter)})
            EXPECT_TRUE(header_is_named(spelled, name)) << spelled;
        EXPECT_TRUE(header_is_named(letter, upper(name)));
        if (read_by_library)
            continue;
        const message_ptr request = request_with(format("%s: compact\r\n", letter));
        ASSERT_TRUE(request);
        EXPECT_EQ(find_header(*request, name), "compact");
        EXPECT_EQ(find_header(*request, upper(name)), "compact");
    }
}

TEST(HeaderNames, NoOtherNameMatches)
{
    // Neither a letter of another header, nor one where the name has no compact form.
    EXPECT_FALSE(header_is_named("r", "Event"));
    EXPECT_FALSE(header_is_named("o", "Refer-To"));
    EXPECT_FALSE(header_is_named("e", "Event"));
    EXPECT_FALSE(header_is_named("r", "Require"));
    EXPECT_FALSE(header_is_named("", "Require"));
    EXPECT_FALSE(header_is_named("Events", "Event"));
    EXPECT_FALSE(header_is_named("Event", "o"));

    const message_ptr request = request_with("r: <sip:300@a>\r\nReferred-By: <sip:200@a>\r\n");
    ASSERT_TRUE(request);
    EXPECT_EQ(find_header(*request, "Event"), std::nullopt);
    EXPECT_EQ(find_header(*request, "Require"), std::nullopt);
    EXPECT_EQ(find_header(*request, "Referred-By"), "<sip:200@a>");
}

TEST(HeaderNames, EveryHeaderOfANameIsFoundInItsOrderWhicheverItsSpelling)
{
    const message_ptr request =
        request_with("Require: a\r\nk: b\r\nSupported: c\r\nREQUIRE: d\r\nK: e\r\n");
    ASSERT_TRUE(request);
    EXPECT_THAT(find_headers(*request, "Supported"), ElementsAre("b", "c", "e"));
    EXPECT_THAT(find_headers(*request, "require"), ElementsAre("a", "d"));
    EXPECT_THAT(find_headers(*request, "Event"), IsEmpty());
    EXPECT_EQ(find_header(*request, "Supported"), "b");
}

} // namespace
} // namespace pvx::dolcan
