#include "sip/response_builders.h"

#include <gtest/gtest.h>

namespace pvx::dolcan {
namespace {

TEST(ResponseBuilders, EveryStatusThatThePhoneSendsCarriesThePhraseOfItsRfc)
{
    // RFC 3261 section 21, 202 of RFC 3515 and 489 of RFC 6665.
    const std::pair<int, const char*> cases[] = {
        {100, "Trying"},
        {180, "Ringing"},
        {183, "Session Progress"},
        {200, "OK"},
        {202, "Accepted"},
        {302, "Moved Temporarily"},
        {400, "Bad Request"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {420, "Bad Extension"},
        {480, "Temporarily Unavailable"},
        {481, "Call/Transaction Does Not Exist"},
        {486, "Busy Here"},
        {487, "Request Terminated"},
        {488, "Not Acceptable Here"},
        {489, "Bad Event"},
        {500, "Server Internal Error"},
        {501, "Not Implemented"},
        {505, "Version Not Supported"},
        {606, "Not Acceptable"},
        {499, "Unknown"},
    };
    for (const auto& [code, phrase] : cases)
        EXPECT_EQ(get_reason(code), phrase) << code;
}

} // namespace
} // namespace pvx::dolcan
