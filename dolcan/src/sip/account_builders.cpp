#include "sip/account_builders.h"

#include "kernel/log.h"
#include "model/phone.h"
#include "sip/message_forms.h"
#include "sip/routing.h"

namespace pvx::dolcan {
namespace {

constexpr std::size_t max_message_text = 1023;
constexpr std::size_t max_subscription_tag = 32;

contact& or_first(contact* number, const alias& account)
{
    return number ? *number : *klist_first(account.contact_list);
}

std::string_view domain_of(const alias& account)
{
    return account.s_domain.empty() ? account.s_server : account.s_domain;
}

/// A user, or nobody, at the account's registrar.
uri_ptr server_uri(alias& account, std::string_view user)
{
    const std::string& server =
        account.s_server.empty() ? phone_of(account).registrar : account.s_server;
    if (server.empty()) {
        log_info("server not set!");
        return nullptr;
    }
    return make_uri(user, server);
}

/// A request from the number to itself, at this host.
message_ptr number_request(contact& number, std::string_view method, uri_ptr uri,
                           std::string_view host)
{
    if (!uri)
        return nullptr;
    if (number.s_callid.empty())
        number.s_callid = osip_call_id_new_random();

    const phone& ph = phone_of(number);
    message_ptr request =
        request_create(ph, {.method = method,
                            .uri = std::move(uri),
                            .to = make_address(number.s_digits, host, number.s_display),
                            .from = make_address(number.s_digits, host, number.s_display),
                            .call_id = call_id_set_host(number.s_callid, ph),
                            .cseq = ++number.i_cseq});
    if (request) {
        set_tag(*request->from, osip_call_id_new_random());
        set_route_by_alias(*request, alias_of(number));
    }
    return request;
}

/// The same for a user at the account's registrar, with the number's Contact.
message_ptr server_request(alias& account, contact& number, std::string_view method,
                           std::string_view user)
{
    message_ptr request =
        number_request(number, method, server_uri(account, user), domain_of(account));
    if (request)
        set_contact_by_user(*request, phone_of(account), number.s_digits);
    return request;
}

void set_binding(osip_message_t& request, alias& account, const contact& number)
{
    osip_contact_t* binding = set_contact_by_user(request, phone_of(account), number.s_digits);
    const bool logs_out = account.i_state == registration::logging_out;
    if (!binding || (!logs_out && account.i_cur_expires <= 0s))
        return;
    const std::string expiry = std::to_string(logs_out ? 0 : account.i_cur_expires.count());
    add_param(binding->gen_params, "expires", expiry);
    if (settings.gi_exp_mode == 0)
        add_header(request, "Expires", expiry);
}

} // namespace

std::optional<std::string> register_host(const alias& account, std::string_view target)
{
    if (target.empty())
        return std::string(domain_of(account));
    const address_ptr address = address_parse(target);
    if (!address || !address->url->host)
        return std::nullopt;
    return std::string(address->url->host);
}

message_ptr build_register_msg(alias& account, std::string_view target, contact& number,
                               std::optional<ipv4_address> written)
{
    if (!target.empty())
        log_info("contact:%s", target);
    std::optional<std::string> host = register_host(account, target);
    if (!host) {
        log_info("contact error!");
        return nullptr;
    }
    uri_ptr uri = target.empty() ? server_uri(account, {}) : make_uri({}, *host);
    if (written)
        host = to_string(*written);

    message_ptr request = number_request(number, "REGISTER", std::move(uri), *host);
    if (!request)
        return nullptr;
    if (!settings.gi_reg_send_star)
        set_binding(*request, account, number);
    set_mac(*request);
    return request;
}

message_ptr build_options_msg(alias& account, contact& number)
{
    return server_request(account, number, "OPTIONS", settings.gi_link_test ? "" : number.s_digits);
}

message_ptr build_subscribe_msg(alias& account, std::string_view event)
{
    contact& number = or_first(nullptr, account);
    message_ptr request = server_request(account, number, "SUBSCRIBE", number.s_digits);
    if (!request)
        return nullptr;

    if (account.s_sub_local_tag.empty())
        account.s_sub_local_tag = osip_call_id_new_random();
    set_tag(*request->from, account.s_sub_local_tag);
    if (!account.s_sub_remote_tag.empty())
        set_tag(*request->to, account.s_sub_remote_tag.substr(0, max_subscription_tag));

    const seconds zone = std::chrono::hours(get_timezone());
    add_header(*request, "Date", sip_date(time_of_day() + static_cast<std::time_t>(zone.count())));
    add_header(*request, "Event", event);
    add_header(*request, "Expires", std::to_string(account.i_sub_expires.count()));
    osip_message_set_accept(request.get(), "application/simple-message-summary");
    return request;
}

message_ptr build_message_msg(alias& account, contact* number, std::string_view destination,
                              std::string_view text)
{
    message_ptr request =
        server_request(account, or_first(number, account), "MESSAGE", destination);
    address_ptr to = make_address(destination, domain_of(account));
    if (!request || !to)
        return nullptr;
    osip_to_free(std::exchange(request->to, to.release()));
    set_body(*request, "text/plain", text.substr(0, max_message_text));
    return request;
}

message_ptr build_notify_msg2(alias& account, contact* number, std::string_view destination,
                              std::string_view event, std::string_view content_type,
                              std::string_view body)
{
    message_ptr request = server_request(account, or_first(number, account), "NOTIFY", destination);
    if (!request)
        return nullptr;
    add_header(*request, "Event", event);
    if (!body.empty())
        set_body(*request, content_type, body);
    return request;
}

} // namespace pvx::dolcan
