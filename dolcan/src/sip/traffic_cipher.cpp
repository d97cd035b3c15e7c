#include "sip/traffic_cipher.h"

#include "crypt/et263.h"
#include "crypt/rc4.h"
#include "crypt/vos.h"
#include "kernel/log.h"
#include "model/lookup.h"
#include "sip/numbers.h"
#include "sipstack/message.h"

namespace pvx::dolcan {
namespace {

constexpr std::size_t shortest_fast_datagram = 3;

bytes scrambled(bytes datagram)
{
    et263_crypt(datagram, et263_type{settings.gi_et263_crypt_t}, settings.gi_et263_crypt_l);
    return datagram;
}

/// Our own number in a message that we send: the From of a request, the To of an answer.
std::string get_vos_id_by_msg(byte_view datagram)
{
    const event_ptr parsed = message_parse_event(as_text(datagram));
    if (!parsed)
        return {};
    const osip_message_t* message = parsed->sip;
    return std::string(user_of(MSG_IS_REQUEST(message) ? message->from : message->to));
}

const std::string* get_vos_passwd_by_id(const phone& ph, std::string_view identifier)
{
    const alias* account = phone_search_alias_by_dial_digits(ph, identifier);
    if (!account) {
        log_info("no group matched!");
        return nullptr;
    }
    return &get_contact_by_dial_digits(*account, identifier).s_password;
}

std::optional<bytes> vos_wrap(const phone& ph, byte_view datagram)
{
    const std::string identifier = get_vos_id_by_msg(datagram);
    if (const auto* password = identifier.empty() ? nullptr : get_vos_passwd_by_id(ph, identifier))
        return vos_encrypt(datagram, identifier, *password);
    log_alert("FUNCTION FAILED");
    return std::nullopt;
}

std::optional<bytes> vos_unwrap(const phone& ph, byte_view received)
{
    if (const auto frame = vos_parse(received)) {
        if (const auto* password = get_vos_passwd_by_id(ph, frame->identifier))
            return vos_decrypt(*frame, *password);
        log_info("can not get password!");
    }
    log_alert("FUNCTION FAILED");
    return std::nullopt;
}

std::optional<bytes> fast_unwrap(const phone& ph, byte_view received)
{
    auto datagram = fast_decrypt(received, ph.keys.fast);
    if (!datagram)
        log_info("fast_decrypt() error: len=%d", received.size());
    return datagram;
}

} // namespace

bytes traffic_encrypt(const phone& ph, bytes datagram)
{
    if (settings.gi_fast_crypt && datagram.size() >= shortest_fast_datagram)
        return fast_encrypt(datagram, ph.keys.fast);
    if (settings.gi_rc4_crypt)
        return rc4_crypt(settings.gs_rc4_key, datagram);
    if (settings.gi_et263_crypt)
        return scrambled(std::move(datagram));
    if (settings.gi_vos_crypt)
        return vos_wrap(ph, datagram).value_or(datagram);
    if (settings.gi_avs_crypt)
        return avs_encrypt(datagram, ph.keys.avs);
    if (settings.gi_n2c_crypt)
        return n2c_encrypt(datagram, ph.keys.n2c).value_or(datagram);
    return datagram;
}

std::optional<bytes> traffic_decrypt(const phone& ph, bytes received)
{
    if (settings.gi_et263_crypt)
        return scrambled(std::move(received));
    if (settings.gi_vos_crypt)
        return vos_unwrap(ph, received).value_or(received);
    if (settings.gi_avs_crypt)
        return avs_decrypt(received, ph.keys.avs).value_or(received);
    if (settings.gi_n2c_crypt)
        return n2c_decrypt(received, ph.keys.n2c).value_or(received);
    if (settings.gi_rc4_crypt)
        return rc4_crypt(settings.gs_rc4_key, received);
    if (settings.gi_fast_crypt && received.size() >= fast_block_size)
        return fast_unwrap(ph, received);
    return received;
}

} // namespace pvx::dolcan
