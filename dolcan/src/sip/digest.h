// Digest authorisation (RFC 2617): the credentials with which a request answers a 401 or 407.
// Only MD5 and MD5-sess are computed; a challenge in any other algorithm is left unanswered.
#pragma once

#include "sipstack/handles.h"

namespace pvx::dolcan {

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

/// Whether the phone computes the challenge: a digest in MD5, MD5-sess, or no algorithm named.
bool digest_computes(const osip_www_authenticate_t& challenge);

/// The first of the challenges that the phone can answer, or null.
osip_www_authenticate_t* answerable_challenge(const osip_list_t& challenges);

/// Logs the algorithms of an answer's challenges, none of which the phone can answer.
void log_unanswerable(const osip_message_t& answer);

/// The digest URI is the request's Request-URI as it goes out. Null for a challenge in an algorithm
/// that the phone does not compute. The number counts the requests that answer each nonce.
credentials_ptr create_auth(const osip_www_authenticate_t& challenge, const osip_message_t& request,
                            contact& number);

/// These put credentials first among the request's, in place of earlier ones for the same realm. A
/// call, when one is given, keeps a copy. False, with nothing added, for a challenge that the phone
/// cannot answer.
bool add_www_auth(osip_message_t& request, call* keeper, contact& number,
                  const osip_www_authenticate_t& challenge);
bool add_proxy_auth(osip_message_t& request, call* keeper, contact& number,
                    const osip_proxy_authenticate_t& challenge);

/// Answers the first challenge of the proxy's in a 401 or 407 that the phone can answer, else the
/// server's. With no challenge it adds nothing; false when there are some but none can be answered.
bool add_auth_for(const osip_message_t& answer, osip_message_t& request, call* keeper,
                  contact& number);

} // namespace pvx::dolcan
