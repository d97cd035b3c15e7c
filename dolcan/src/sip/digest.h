// Digest authorisation (RFC 2617): the credentials with which a request answers a 401 or 407.
#pragma once

#include "sipstack/handles.h"

namespace pvx::dolcan {

struct alias;
struct call;
struct contact;

/// What goes into a digest, all without quotes.
struct digest_input {
    std::string algorithm;
    std::string user;
    std::string realm;
    std::string password;
    std::string nonce;
    std::string nonce_count;
    std::string cnonce;
    std::string qop; // empty for the form of RFC 2069
    std::string method;
    std::string uri;
    std::string body;
};

std::string DigestCalcHA1(const digest_input& input);
std::string DigestCalcResponse(std::string_view ha1, const digest_input& input);

/// What stands between the first double quote and the next; the whole text when there is none.
std::string_view unq(std::string_view text);

/// The digest URI of a REGISTER names the account's server, that of any other request its To.
credentials_ptr create_auth(const osip_www_authenticate_t& challenge, const osip_message_t& request,
                            const alias& account, const contact& number);

/// These put credentials first among the request's, in place of earlier ones for the same realm. A
/// call, when one is given, keeps a copy.
void add_www_auth(osip_message_t& request, const alias& account, call* keeper,
                  const contact& number, const osip_www_authenticate_t& challenge);
void add_proxy_auth(osip_message_t& request, const alias& account, call* keeper,
                    const contact& number, const osip_proxy_authenticate_t& challenge);

/// Answers the proxy's challenge in a 401 or 407, else the server's; with neither it adds nothing.
void add_auth_for(const osip_message_t& answer, osip_message_t& request, const alias& account,
                  call* keeper, const contact& number);

} // namespace pvx::dolcan
