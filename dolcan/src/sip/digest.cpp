#include "sip/digest.h"

#include "common/random.h"
#include "crypt/md5.h"
#include "kernel/log.h"
#include "model/phone.h"
#include "sip/message_forms.h"
#include "sip/routing.h"

namespace pvx::dolcan {
namespace {

std::string CvtHex(const md5_digest& digest)
{
    return to_hex(digest);
}

std::string hash(std::string_view text)
{
    return CvtHex(MD5(as_bytes(text)));
}

std::string parameter(const char* value)
{
    return std::string(unq(text_of(value)));
}

/// A list that begins with neither of the two is answered as if there were none.
std::string_view choose_qop(std::string_view options)
{
    for (std::string_view qop : {"auth-int", "auth"}) {
        if (istarts_with(options, qop))
            return qop;
    }
    return {};
}

/// A server that checks for replays wants each request with one nonce to count one higher.
std::string nonce_count_for(contact& number, std::string_view nonce)
{
    constexpr std::size_t kept_nonces = 4;
    std::vector<nonce_use>& uses = number.nonce_uses;
    auto use = std::ranges::find(uses, nonce, &nonce_use::nonce);
    if (use == uses.end()) {
        if (uses.size() == kept_nonces)
            uses.erase(uses.begin());
        use = uses.insert(uses.end(), {.nonce = std::string(nonce)});
    }
    return format("%08x", ++use->count);
}

std::string new_cnonce()
{
    std::array<std::uint8_t, 8> random{};
    random_fill(random);
    return to_hex(random);
}

/// A server that checks the credentials compares this with the start line it received.
std::string digest_uri(const osip_message_t& request)
{
    return uri_to_string(request_uri_as_sent(request));
}

credentials_ptr make_credentials(const digest_input& input, std::string_view response,
                                 std::string_view opaque)
{
    credentials_ptr header;
    osip_authorization_init(out(header));
    header->auth_type = osip_text("Digest");
    header->username = osip_text(quoted_string(input.user));
    header->uri = osip_text(quoted_string(input.uri));
    header->response = osip_text(quoted_string(response));

    // What came from the challenge is still escaped as it was there.
    const auto echoed = [](std::string_view value) {
        return osip_text(format("\"%s\"", blank_controls(value)));
    };
    header->realm = echoed(input.realm);
    header->nonce = echoed(input.nonce);
    if (!opaque.empty())
        header->opaque = echoed(opaque);
    if (!input.algorithm.empty())
        header->algorithm = osip_text(blank_controls(input.algorithm));
    if (!input.qop.empty()) {
        header->message_qop = osip_text(input.qop);
        header->cnonce = osip_text(quoted_string(input.cnonce));
        header->nonce_count = osip_text(input.nonce_count);
    }
    return header;
}

/// False, with nothing put, when there are no credentials.
bool put_first(osip_list_t& headers, credentials_ptr credentials, credentials_ptr* kept)
{
    if (!credentials)
        return false;
    const osip_items<osip_authorization_t> earlier(headers);
    for (int at = osip_list_size(&headers) - 1; at >= 0; --at) {
        if (text_of(earlier.at(at)->realm) == text_of(credentials->realm)) {
            const credentials_ptr outdated(earlier.at(at));
            osip_list_remove(&headers, at);
        }
    }
    if (kept)
        osip_authorization_clone(credentials.get(), out(*kept));
    osip_list_add(&headers, credentials.release(), 0);
    return true;
}

} // namespace

std::string DigestCalcHA1(const digest_input& input)
{
    std::string ha1 = hash(format("%s:%s:%s", input.user, input.realm, input.password));
    if (iequals(input.algorithm, "md5-sess"))
        return hash(format("%s:%s:%s", ha1, input.nonce, input.cnonce));
    return ha1;
}

std::string DigestCalcResponse(std::string_view ha1, const digest_input& input)
{
    const std::string entity = input.qop == "auth-int" ? ':' + hash(input.body) : "";
    const std::string ha2 = hash(format("%s:%s%s", input.method, input.uri, entity));
    if (input.qop.empty())
        return hash(format("%s:%s:%s", ha1, input.nonce, ha2));
    return hash(format("%s:%s:%s:%s:%s:%s", ha1, input.nonce, input.nonce_count, input.cnonce,
                       input.qop, ha2));
}

std::string_view unq(std::string_view text)
{
    const text_halves opened = split_once(text, '"');
    return opened.found ? split_once(opened.after, '"').before : text;
}

bool digest_computes(const osip_www_authenticate_t& challenge)
{
    if (!iequals(text_of(challenge.auth_type), "Digest"))
        return false;
    const std::string algorithm = parameter(challenge.algorithm);
    return algorithm.empty() || iequals(algorithm, "MD5") || iequals(algorithm, "MD5-sess");
}

osip_www_authenticate_t* answerable_challenge(const osip_list_t& challenges)
{
    for (auto& challenge : osip_items<osip_www_authenticate_t>(challenges)) {
        if (digest_computes(challenge))
            return &challenge;
    }
    return nullptr;
}

void log_unanswerable(const osip_message_t& answer)
{
    std::string offered;
    for (const osip_list_t* challenges : {&answer.www_authenticates, &answer.proxy_authenticates}) {
        for (const auto& challenge : osip_items<osip_www_authenticate_t>(*challenges)) {
            const std::string_view scheme = text_of(challenge.auth_type);
            const std::string algorithm = iequals(scheme, "Digest")
                                              ? parameter(challenge.algorithm)
                                              : std::string(scheme); // another scheme, by its name
            offered += format("%s%s", offered.empty() ? "" : ", ",
                              algorithm.empty() ? "MD5" : blank_controls(algorithm));
        }
    }
    log_info("no challenge to answer; algorithms offered: %s", offered);
}

credentials_ptr create_auth(const osip_www_authenticate_t& challenge, const osip_message_t& request,
                            contact& number)
{
    if (!digest_computes(challenge))
        return nullptr;
    digest_input input{
        .algorithm = parameter(challenge.algorithm),
        .user = number.s_login,
        .realm = parameter(challenge.realm),
        .password = number.s_password,
        .nonce = parameter(challenge.nonce),
        .qop = std::string(choose_qop(parameter(challenge.qop_options))),
        .method = std::string(text_of(request.sip_method)),
        .uri = digest_uri(request),
        .body = std::string(whole_body_of(request).value_or("")), // auth-int hashes it as sent
    };
    if (!input.qop.empty()) {
        input.nonce_count = nonce_count_for(number, input.nonce);
        input.cnonce = new_cnonce();
    }
    const std::string response = DigestCalcResponse(DigestCalcHA1(input), input);
    log_info("response = %s", response);
    return make_credentials(input, response, parameter(challenge.opaque));
}

bool add_www_auth(osip_message_t& request, call* keeper, contact& number,
                  const osip_www_authenticate_t& challenge)
{
    return put_first(request.authorizations, create_auth(challenge, request, number),
                     keeper ? &keeper->authorization : nullptr);
}

bool add_proxy_auth(osip_message_t& request, call* keeper, contact& number,
                    const osip_proxy_authenticate_t& challenge)
{
    if (!put_first(request.proxy_authorizations, create_auth(challenge, request, number),
                   keeper ? &keeper->proxy_authorization : nullptr))
        return false;
    log_checkpoint();
    return true;
}

bool add_auth_for(const osip_message_t& answer, osip_message_t& request, call* keeper,
                  contact& number)
{
    if (const auto* by_proxy = answerable_challenge(answer.proxy_authenticates))
        return add_proxy_auth(request, keeper, number, *by_proxy);
    if (const auto* by_server = answerable_challenge(answer.www_authenticates))
        return add_www_auth(request, keeper, number, *by_server);
    const bool challenged = osip_list_size(&answer.proxy_authenticates) > 0 ||
                            osip_list_size(&answer.www_authenticates) > 0;
    if (!challenged)
        return true;
    log_unanswerable(answer);
    return false;
}

} // namespace pvx::dolcan
