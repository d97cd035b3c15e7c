/*
 * Computes digest responses in two steps, first the hash of the credentials and then the response
 * built on it, and compares them with known values. All cases share one set of inputs and differ
 * only in algorithm and qop.
 */
#include "sip/digest.h"

#include <gtest/gtest.h>

namespace pvx::dolcan {
namespace {

// The first is the example of RFC 2617, 3.5; its variants were computed with Python's hashlib.
TEST(Digest, ResponseInEachForm)
{
    // An empty algorithm means MD5. Without a qop the nonce count and cnonce stay out of the
    // response, while MD5-Sess mixes nonce and cnonce into the first hash.
    const struct {
        const char* algorithm;
        const char* qop;
        const char* response;
    } cases[] = {
        {"", "auth", "6629fae49393a05397450978507c4ef1"},
        {"MD5", "", "670fd8c2df070c60b045671b8b24ff02"},
        {"MD5-Sess", "auth", "8e3825c57e897f5a0dec6c2d4e5059d0"},
        {"", "auth-int", "4b9dff6a3247bddd2fed3d63a302e8dc"},
    };
    for (const auto& [algorithm, qop, response] : cases) {
        // The body is always set but counts only for auth-int, so the other responses must not
        // depend on it.
        const digest_input input{.algorithm = algorithm,
                                 .user = "Mufasa",
                                 .realm = "testrealm@host.com",
                                 .password = "Circle Of Life",
                                 .nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093",
                                 .nonce_count = "00000001",
                                 .cnonce = "0a4f113b",
                                 .qop = qop,
                                 .method = "GET",
                                 .uri = "/dir/index.html",
                                 .body = "hello"};
        EXPECT_EQ(DigestCalcResponse(DigestCalcHA1(input), input), response) << algorithm << qop;
    }
}

} // namespace
} // namespace pvx::dolcan
