#include "sip/answers.h"

#include "kernel/log.h"
#include "model/phone.h"
#include "sipstack/message.h"

#include <algorithm>

namespace pvx::dolcan {
namespace {

/// A registrar lists every binding of the number. Ours has our port and, unless a NAT has changed
/// it, our host.
const osip_contact_t* own_binding(const phone& ph, const osip_message_t& answer)
{
    const host_port own = split_host_port(ph.public_addr, default_sip_port);
    const osip_contact_t* found = nullptr;
    for (const auto& binding : osip_items<osip_contact_t>(answer.contacts)) {
        const osip_uri_t* uri = binding.url;
        if (!uri || (uri->port ? parse_port(uri->port) : default_sip_port) != own.port)
            continue;
        if (iequals(text_of(uri->host), own.host))
            return &binding;
        if (!found)
            found = &binding;
    }
    return found;
}

} // namespace

int final_status(const osip_transaction_t& transaction)
{
    const osip_message_t* answer = transaction.last_response;
    return answer && answer->status_code >= 200 ? answer->status_code : 0;
}

std::optional<seconds> get_expires_in_response(const phone& ph, const osip_message_t& answer,
                                               seconds limit)
{
    std::optional<std::string_view> text = find_header(answer, "expires");
    if (const osip_contact_t* binding = text ? nullptr : own_binding(ph, answer))
        text = find_param(binding->gen_params, "expires");
    if (!text)
        return std::nullopt;

    log_info("expires: %s", *text);
    seconds lifetime(to_int(*text));
    if (settings.gi_exp_mode != 0)
        lifetime = std::min(lifetime, limit);
    return lifetime > 0s ? std::optional(lifetime) : std::nullopt;
}

} // namespace pvx::dolcan
