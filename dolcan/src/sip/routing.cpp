#include "sip/routing.h"

#include "kernel/log.h"
#include "model/lookup.h"
#include "sip/message_forms.h"

#include <algorithm>

namespace pvx::dolcan {
namespace {

osip_route_t* first_route(const osip_message_t& message)
{
    osip_route_t* route = osip_items<osip_route_t>(message.routes).first();
    return route && route->url ? route : nullptr;
}

bool is_loose(const osip_route_t& route)
{
    return find_param(route.url->url_params, "lr").has_value();
}

std::optional<std::uint16_t> port_of(const osip_uri_t& uri, std::uint16_t default_port)
{
    return uri.port ? parse_port(uri.port) : default_port;
}

std::optional<host_port> destination_at(std::string_view host, std::optional<std::uint16_t> port)
{
    if (host.empty() || port.value_or(0) == 0)
        return std::nullopt;
    return host_port{std::string(host), *port};
}

/// A strict router wants to see itself as the Request-URI, and the target as the last Route.
void rewrite_for_strict_router(osip_message_t& request)
{
    address_ptr route(first_route(request));
    osip_list_remove(&request.routes, 0);
    osip_route_t* target = nullptr;
    osip_route_init(&target);
    target->url = std::exchange(request.req_uri, std::exchange(route->url, nullptr));
    osip_list_add(&request.routes, target, -1);
}

std::string request_host(const osip_uri_t& uri)
{
    if (settings.gi_p2p == p2p_mode::off || !is_ipaddr(text_of(uri.username)))
        return std::string(text_of(uri.host));
    std::string dialled = uri.username;
    std::ranges::replace(dialled, '*', '.');
    return dialled;
}

} // namespace

bool set_route_by_alias(osip_message_t& message, const alias& account)
{
    if (account.s_outbound_proxy.empty())
        return false;
    address_ptr route = make_address({}, account.s_outbound_proxy + ";lr");
    return route && osip_list_add(&message.routes, route.release(), 0) > 0;
}

bool set_route(osip_message_t& message, phone& ph, const osip_message_t* request)
{
    std::string_view user = user_of(message.from);
    const alias* account = phone_search_alias_by_dial_digits(ph, user);
    if (!account && request && request->req_uri) {
        user = text_of(request->req_uri->username);
        account = phone_search_alias_by_dial_digits(ph, user);
    }
    if (!account || !set_route_by_alias(message, *account))
        return false;
    log_info("ls_user_name:%s", user);
    return true;
}

void request_fill_route_from_dialog(osip_message_t& request, const osip_dialog_t& dialog)
{
    // The library has already turned a caller's route set round.
    for (const auto& route : osip_items<osip_route_t>(dialog.route_set))
        append_copy(request.routes, route, osip_from_clone);
}

uri_ptr request_fill_request_uri_from_dialog(const alias* account, const osip_dialog_t& dialog)
{
    const osip_from_t* contact_uri = dialog.remote_contact_uri;
    const osip_from_t* target = contact_uri && contact_uri->url ? contact_uri : dialog.remote_uri;
    uri_ptr uri;
    if (settings.gi_ignore_contact && account)
        uri = make_uri(user_of(target), account->s_proxy);
    else if (target && target->url)
        uri = uri_clone(*target->url);
    if (uri)
        log_info("Request-url:%s", uri_to_string(*uri));
    else
        log_info("clone uri error!");
    return uri;
}

bool has_strict_route(const osip_message_t& message)
{
    const osip_route_t* route = first_route(message);
    return message.req_uri && route && !is_loose(*route);
}

const osip_uri_t& request_uri_as_sent(const osip_message_t& request)
{
    return has_strict_route(request) ? *first_route(request)->url : *request.req_uri;
}

std::optional<host_port> sipmsg_get_destination(osip_message_t& message,
                                                const host_port& via_address)
{
    log_info("sipmsg get destination...");
    if (const osip_route_t* route = first_route(message); route && is_loose(*route))
        return destination_at(text_of(route->url->host), port_of(*route->url, default_sip_port));

    if (!message.req_uri) {
        log_info("message is response!");
        return destination_at(via_address.host, via_address.port);
    }
    const auto target_port = port_of(*message.req_uri, default_sip_port);
    if (has_strict_route(message))
        rewrite_for_strict_router(message);
    return destination_at(request_host(*message.req_uri),
                          port_of(*message.req_uri, target_port.value_or(default_sip_port)));
}

bool is_ipaddr(std::string_view text)
{
    return std::ranges::count_if(text, [](char c) { return c == '.' || c == '*'; }) == 3;
}

void sipmsg_dialog_update_tag_as_uac(osip_dialog_t& dialog, const osip_message_t& answer)
{
    const std::string_view tag = tag_of(answer.to);
    if (tag.empty()) {
        log_info("no tag in msg!");
        return;
    }
    osip_assign(dialog.remote_tag, tag);
    if (!dialog.remote_uri)
        return;
    if (tag_of(dialog.remote_uri).empty())
        log_info("tag not found! insert one");
    else
        log_info("find tag in dialog->remote_uri");
    set_tag(*dialog.remote_uri, tag);
}

void dialog_update_remote_target(osip_dialog_t& dialog, const osip_message_t& message)
{
    const osip_contact_t* contact = osip_items<osip_contact_t>(message.contacts).first();
    if (!contact || !contact->url || !contact->url->host)
        return;
    address_ptr target = address_clone(*contact);
    if (!target)
        return;
    const address_ptr outdated(dialog.remote_contact_uri);
    dialog.remote_contact_uri = target.release();
}

} // namespace pvx::dolcan
