/*
 * Checks the phone's digest credentials by computing the response again from their own fields and
 * the request. The scenario's helpers keep the peer from answering REGISTER by itself and step the
 * clock to see when the next one comes.
 */
#include "tests/scenario/dolcan/support/registrar.h"

#include "common/format.h"
#include "crypt/md5.h"

namespace pvx::test {
namespace {

std::string md5_hex(std::string_view text)
{
    return to_hex(dolcan::MD5(as_bytes(text)));
}

} // namespace

std::string expected_response(const std::string& credentials, const sip_text& request)
{
    const auto field = [&](std::string_view name) { return parameter_of(credentials, name); };
    std::string ha1 = md5_hex(field("username") + ':' + field("realm") + ":secret");
    // The session variant hashes the first result again with both nonces.
    if (iequals(field("algorithm"), "MD5-sess"))
        ha1 = md5_hex(format("%s:%s:%s", ha1, field("nonce"), field("cnonce")));
    // The colon belongs to the optional part, so without auth-int the hash covers just method and
    // URI.
    const std::string entity = field("qop") == "auth-int" ? ':' + md5_hex(request.body()) : "";
    const std::string ha2 = md5_hex(format("%s:%s%s", request.method(), request.uri(), entity));
    // Credentials without qop use the older form, which leaves out nc and cnonce.
    if (field("qop").empty())
        return md5_hex(format("%s:%s:%s", ha1, field("nonce"), ha2));
    return md5_hex(format("%s:%s:%s:%s:%s:%s", ha1, field("nonce"), field("nc"), field("cnonce"),
                          field("qop"), ha2));
}

sip_text RegistrarScenario::first_register(const options& extra)
{
    // This must precede the launch, or the peer could answer the first REGISTER.
    peer.automatic.erase("REGISTER");
    EXPECT_EQ(launch(extra), dolcan::start_result::running);
    clock.settle();
    return peer.take("REGISTER");
}

sip_text RegistrarScenario::register_after(milliseconds time)
{
    // For 1000 ms, nothing may have come by 990 ms, and the request must be there at 1000 ms.
    clock.advance(time - 10ms);
    EXPECT_FALSE(peer.has("REGISTER")) << "before " << time.count() << " ms";
    clock.advance(10ms);
    return peer.take("REGISTER");
}

std::string RegistrarScenario::checked(const sip_text& request, std::string_view header) const
{
    const std::string credentials = request.header(header);
    EXPECT_EQ(parameter_of(credentials, "uri"), request.uri()) << credentials;
    EXPECT_EQ(parameter_of(credentials, "response"), expected_response(credentials, request))
        << credentials;
    return credentials;
}

} // namespace pvx::test
