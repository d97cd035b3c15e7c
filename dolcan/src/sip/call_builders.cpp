#include "sip/call_builders.h"

#include "kernel/log.h"
#include "model/phone.h"
#include "sip/digest.h"
#include "sip/message_forms.h"
#include "sip/numbers.h"
#include "sip/routing.h"
#include "sip/transactions.h"

#include <limits>

namespace pvx::dolcan {
namespace {

constexpr std::size_t max_remote_party_id = 127;

alias* line_account(const line& ln)
{
    return ln.cur_alias ? ln.cur_alias : get_registered_alias(group_of(ln));
}

/// A held call keeps its account, whichever the line has used since.
alias* call_account(const call& c)
{
    alias* account = c.alias ? c.alias : line_account(line_of(c));
    if (!account)
        log_info("alias not found!");
    return account;
}

contact& call_number(const call* c, const alias& account)
{
    return c && c->contact ? *c->contact : *klist_first(account.contact_list);
}

/// A dialog that the far end opened has no counter of its own and uses the number's, which must
/// therefore never go back.
int next_dialog_cseq(call& c)
{
    osip_dialog_t& dialog = *c.dialog;
    const auto increment = [](int& cseq) {
        return cseq < std::numeric_limits<int>::max() ? ++cseq : cseq;
    };
    if (dialog.local_cseq == -1)
        return increment(c.contact ? c.contact->i_inv_cseq : dialog.remote_cseq);
    if (c.contact)
        increment(c.contact->i_inv_cseq);
    return increment(dialog.local_cseq);
}

address_ptr copy_of(const osip_from_t* address)
{
    return address ? address_clone(*address) : nullptr;
}

request_head dialog_head(const call& c, std::string_view method, int cseq,
                         const alias* account = nullptr)
{
    return {.method = method,
            .uri = request_fill_request_uri_from_dialog(account, *c.dialog),
            .to = copy_of(c.dialog->remote_uri),
            .from = copy_of(c.dialog->local_uri),
            .call_id = std::string(text_of(c.dialog->call_id)),
            .cseq = cseq};
}

message_ptr dialog_request(phone& ph, const call& c, request_head head,
                           via_form via = via_form::plain)
{
    message_ptr request = request_create(ph, std::move(head), via);
    if (!request)
        return nullptr;
    request_fill_route_from_dialog(*request, *c.dialog);

    // From does not tell the account of an anonymous call.
    if (c.alias)
        set_route_by_alias(*request, *c.alias);
    else
        set_route(*request, ph);
    return request;
}

message_ptr with_contact_of_from(message_ptr request, const phone& ph)
{
    if (request)
        set_contact_by_user(*request, ph, user_of(request->from));
    return request;
}

bool has_dialog(const call& c)
{
    if (!c.dialog)
        log_info("dialog is null!");
    return c.dialog != nullptr;
}

void set_remote_party_id(osip_message_t& request, const line& ln, std::string_view user,
                         const alias& account)
{
    if (!ln.rpid)
        return;
    const std::string value = format("%s<sip:%s@%s>;party=calling;screen=no;privacy=off",
                                     quoted_string(*ln.rpid), user, account.s_domain);
    add_header(request, "Remote-Party-ID", value.substr(0, max_remote_party_id));
}

std::string port_text(const osip_uri_t& uri)
{
    return uri.port ? uri.port : std::to_string(default_sip_port);
}

uri_ptr invite_uri(const osip_uri_t& to, const alias& account)
{
    uri_ptr uri = make_uri(text_of(to.username),
                           to.host ? format("%s:%s", to.host, port_text(to)) : account.s_proxy);
    if (uri) {
        add_param(uri->url_params, "transport", "udp");
        log_info("Request-url:%s", uri_to_string(*uri));
    }
    return uri;
}

/// The callee without name, parameters or tag.
address_ptr invite_to(const osip_uri_t& to, const alias& account)
{
    std::string host = to.host ? to.host : account.s_proxy;
    if (to.host && to.port)
        host += format(":%s", to.port);
    address_ptr address = make_address(text_of(to.username), host);
    if (address && to.scheme)
        osip_assign(address->url->scheme, blank_controls(to.scheme));
    if (address && to.password)
        osip_assign(address->url->password, to.password);
    return address;
}

address_ptr invite_from(std::string_view user, const contact& number, const osip_uri_t& to,
                        caller_identity identity)
{
    const std::string& domain = alias_of(number).s_domain;
    if (identity == caller_identity::withheld) {
        address_ptr from = make_address(settings.gi_pmode == 1 ? user : "anonymous", domain);
        if (from)
            from->displayname = osip_text("Anonymous");
        return from;
    }
    address_ptr from = make_address(user, domain, number.s_display);
    if (!from)
        return nullptr;
    if (!from->url->port)
        from->url->port = osip_text(blank_controls(port_text(to)));

    // Without a name the address has no brackets, so the parameter belongs to the header.
    add_param(number.s_display.empty() ? from->gen_params : from->url->url_params, "user", "phone");
    return from;
}

/// The request as it was, for a new transaction that answers the challenge; null when the phone
/// cannot answer it.
message_ptr repeat_with_auth(const osip_message_t& request, int cseq,
                             const osip_message_t& challenge, call* keeper, contact& number)
{
    message_ptr repeated = message_clone(request);
    if (!repeated)
        return nullptr;
    osip_assign(repeated->cseq->number, std::to_string(cseq));
    set_param(osip_items<osip_via_t>(repeated->vias).first()->via_params, "branch", new_branch());
    if (!add_auth_for(challenge, *repeated, keeper, number))
        return nullptr;
    return repeated;
}

/// The INVITE transaction of ours on the call that has had its final answer.
const osip_transaction_t* answered(const osip_transaction_t* transaction)
{
    const bool is_answered = transaction && transaction->ctx_type == ICT &&
                             transaction->last_response &&
                             transaction->last_response->status_code >= 200;
    return is_answered ? transaction : nullptr;
}

} // namespace

message_ptr build_invite_msg(phone& ph, line& ln, const osip_to_t& to, caller_identity identity)
{
    const alias* account = line_account(ln);
    if (!account && settings.gi_p2p != p2p_mode::off)
        account = klist_first(group_of(ln).alias_list);
    if (!account) {
        log_info("alias not found!");
        return nullptr;
    }
    contact& number = call_number(ln.cur_call.get(), *account);
    const std::string user =
        std::exchange(settings.gs_dial_digits, std::nullopt).value_or(number.s_digits);

    message_ptr invite = request_create(ph,
                                        {.method = "INVITE",
                                         .uri = invite_uri(*to.url, *account),
                                         .to = invite_to(*to.url, *account),
                                         .from = invite_from(user, number, *to.url, identity),
                                         .call_id = call_id_set_host(osip_call_id_new_random(), ph),
                                         .cseq = ++number.i_inv_cseq},
                                        via_form::with_rport);
    if (!invite)
        return nullptr;
    set_tag(*invite->from, osip_call_id_new_random());
    if (const auto replaces = find_param(to.url->url_headers, "replaces"))
        add_header(*invite, "replaces", *replaces);
    set_remote_party_id(*invite, ln, user, *account);
    set_contact_by_user(*invite, ph, user);
    set_allow(*invite);
    set_supported(*invite);
    set_route_by_alias(*invite, *account);
    set_mac(*invite);
    return invite;
}

message_ptr build_reinvite_msg(phone& ph, call& c, alias& account)
{
    if (!c.dialog) {
        log_info("dialog is empty");
        return nullptr;
    }
    message_ptr invite = dialog_request(ph, c, dialog_head(c, "INVITE", next_dialog_cseq(c)));
    if (!invite)
        return nullptr;
    const contact& number = call_number(&c, account);
    set_param(invite->req_uri->url_params, "transport", "udp");
    set_remote_party_id(*invite, line_of(c), number.s_digits, alias_of(number));
    if (osip_contact_t* address = set_contact_by_user(*invite, ph, number.s_digits))
        add_param(address->url->url_params, "transport", "udp");
    set_mac(*invite);
    log_info("Re-invite msg:\n%s", osip_message_to_str_route(*invite).value_or(""));
    return invite;
}

message_ptr build_invite_msg_with_auth(call& c, const osip_message_t& request,
                                       const osip_message_t& challenge)
{
    const alias* account = call_account(c);
    if (!account)
        return nullptr;
    contact& number = call_number(&c, *account);
    const bool is_reinvite = c.dialog && !tag_of(request.to).empty();
    const int cseq = is_reinvite ? next_dialog_cseq(c) : ++number.i_inv_cseq;
    return repeat_with_auth(request, cseq, challenge, &c, number);
}

message_ptr build_ack_msg(phone& ph, call& c)
{
    const alias* account = has_dialog(c) ? call_account(c) : nullptr;
    if (!account)
        return nullptr;

    const osip_transaction_t* reinvite = answered(c.reinv_trans);
    const osip_transaction_t* first = reinvite ? nullptr : answered(c.inv_trans);
    int cseq = c.early_cseq != 0 ? c.early_cseq : c.dialog->local_cseq;
    if (const osip_transaction_t* invite = reinvite ? reinvite : first)
        cseq = cseq_number_of(*invite->orig_request);
    c.early_cseq = 0;

    message_ptr ack = dialog_request(ph, c, dialog_head(c, "ACK", cseq, account),
                                     first ? via_form::none : via_form::plain);
    if (!ack)
        return nullptr;
    if (first)
        vias_copy(*first->last_response, *ack);
    if (c.proxy_authorization)
        append_copy(ack->proxy_authorizations, *c.proxy_authorization, osip_authorization_clone);
    return ack;
}

message_ptr build_cancel_msg(phone& ph, const osip_transaction_t& invite_transaction)
{
    const osip_message_t* invite = invite_transaction.orig_request;
    if (!invite) {
        log_info("Cannot find orig sip msg!");
        return nullptr;
    }
    log_info("uri:%s", uri_to_string(*invite->req_uri));
    message_ptr cancel = request_create(ph,
                                        {.method = "CANCEL",
                                         .uri = uri_clone(*invite->req_uri),
                                         .to = copy_of(invite->to),
                                         .from = copy_of(invite->from),
                                         .call_id = call_id_of(*invite),
                                         .cseq = cseq_number_of(*invite)},
                                        via_form::none);
    if (!cancel)
        return nullptr;
    append_copy(cancel->vias, *osip_items<osip_via_t>(invite->vias).first(), osip_via_clone);
    for (const auto& route : osip_items<osip_route_t>(invite->routes))
        append_copy(cancel->routes, route, osip_from_clone);
    return cancel;
}

message_ptr build_bye_msg(phone& ph, call& c)
{
    const alias* account = has_dialog(c) ? call_account(c) : nullptr;
    if (!account)
        return nullptr;
    return with_contact_of_from(
        dialog_request(ph, c, dialog_head(c, "BYE", next_dialog_cseq(c), account)), ph);
}

bool build_bye_msg_with_auth(const osip_message_t& bye, const osip_message_t& challenge,
                             alias& account)
{
    // The From of an anonymous call names none of the numbers.
    contact* number = get_contact_from_msg(bye, account);
    message_ptr repeated = repeat_with_auth(bye, cseq_number_of(bye) + 1, challenge, nullptr,
                                            number ? *number : *account.cur_contact);
    return repeated && phone_send_request(phone_of(account), std::move(repeated));
}

message_ptr build_refer_msg(phone& ph, call& c, const osip_to_t& refer_to,
                            std::string_view replaces, std::string_view server)
{
    if (!c.dialog) {
        log_info("dialog is empty");
        return nullptr;
    }
    request_head head = dialog_head(c, "REFER", next_dialog_cseq(c));
    if (!server.empty()) {
        head.uri = make_uri({}, server);
        head.to = make_address({}, ph.domain.empty() ? server : ph.domain);
        if (const auto tag = tag_of(c.dialog->remote_uri); head.to && !tag.empty())
            set_tag(*head.to, tag);
    }
    message_ptr refer = with_contact_of_from(dialog_request(ph, c, std::move(head)), ph);
    const address_ptr target = address_clone(refer_to);
    if (!refer || !target)
        return nullptr;
    if (!replaces.empty())
        set_param(target->url->url_headers, "Replaces", replaces); // the library escapes it
    // The spellings of RFC 3515 and RFC 3892, since some peers look for no other.
    add_header(*refer, "Refer-To", address_to_string(*target));
    add_header(*refer, "Referred-By", uri_to_string(*refer->from->url));
    return refer;
}

message_ptr build_notify_msg(phone& ph, call& c, std::string_view event,
                             std::string_view subscription_state, std::string_view body)
{
    if (!has_dialog(c))
        return nullptr;
    message_ptr notify = with_contact_of_from(
        dialog_request(ph, c, dialog_head(c, "NOTIFY", next_dialog_cseq(c))), ph);
    if (!notify)
        return nullptr;
    add_header(*notify, "Event", event);
    add_header(*notify, "Subscription-State", subscription_state);
    if (!body.empty())
        set_body(*notify, "message/sipfrag", body);
    return notify;
}

message_ptr build_info_msg(line& ln, std::string_view content_type)
{
    call* c = ln.cur_call.get();
    const alias* account = c && has_dialog(*c) ? call_account(*c) : nullptr;
    if (!account)
        return nullptr;
    phone& ph = phone_of(ln);
    message_ptr info = dialog_request(ph, *c, dialog_head(*c, "INFO", next_dialog_cseq(*c)));
    if (!info)
        return nullptr;
    set_contact_by_user(*info, ph, call_number(c, *account).s_digits);
    set_body(*info, content_type, {});
    return info;
}

} // namespace pvx::dolcan
