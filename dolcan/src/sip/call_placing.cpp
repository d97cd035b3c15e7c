#include "sip/call_placing.h"

#include "kernel/log.h"
#include "sip/call_builders.h"
#include "sip/call_messages.h"
#include "sip/call_requests.h"
#include "sip/line_sdp.h"
#include "sip/media.h"
#include "sip/message_forms.h"
#include "sip/peer_details.h"
#include "sip/transactions.h"

namespace pvx::dolcan {
namespace {

/// The first two configuration slots are not among those that a prefix selects.
alias* get_alias_by_id(const group& g, int id)
{
    return group_get_alias_by_id(g, id + 2);
}

/// The number to call from; null when its account cannot be used.
contact* choose_number(const group& g, std::string& dialled)
{
    const bool may_select = settings.gi_p2p != p2p_mode::serverless;
    if (may_select && settings.gi_mul_svr) {
        const alias* account = get_alias_by_id(g, take_selection_prefix(dialled).value_or(0));
        const bool usable = account && account->i_state == registration::registered;
        return usable ? klist_first(account->contact_list) : nullptr;
    }

    const alias* account = get_registered_alias(g);
    if (may_select && settings.gi_mul_num) {
        log_info("contact=%s", dialled);
        const int id = take_selection_prefix(dialled).value_or(0);
        log_info("contact=%s", dialled);
        return account ? alias_get_contact_by_id(*account, id) : nullptr;
    }
    return account ? klist_first(account->contact_list) : nullptr;
}

/// The library takes whatever precedes a colon for a scheme, as in "bob@host:5070".
bool has_scheme(const osip_uri_t& uri)
{
    const std::string_view scheme = text_of(uri.scheme);
    return !scheme.empty() && scheme.find_first_of("@.*") == std::string_view::npos;
}

/// Forgets what an earlier attempt has left in the call.
void start_afresh(call& c)
{
    c.inv_trans = nullptr;
    c.dialog.reset();
    c.authorization.reset();
    c.proxy_authorization.reset();
    call_keep_remote_sdp(c, nullptr, std::nullopt);
    c.ptime = settings.gi_ptime;
    c.auth_count = 0;
    c.early_cseq = 0;
    c.early_media = false;
}

} // namespace

std::optional<int> take_selection_prefix(std::string& number)
{
    if (number.size() < 2 || number[0] != '#' || !is_digit(number[1]))
        return std::nullopt;
    const int id = number[1] - '1';
    number.erase(0, 2);
    return id;
}

address_ptr parse_destination(std::string_view text, std::string_view default_host)
{
    const std::string cleaned(trim(blank_controls(text)));
    address_ptr destination = address_parse(cleaned);
    if (!destination || !has_scheme(*destination->url)) {
        log_info("add \"sip:\"");
        destination = address_parse("sip:" + cleaned);
    }

    // A bare number parses as a host.
    if (destination && user_of(destination.get()).empty()) {
        log_info("no host");
        const std::string_view number = text_of(destination->url->host);
        destination = number.empty() ? nullptr : make_address(number, default_host);
    }
    if (!destination) {
        log_info("contact error!");
        return nullptr;
    }
    log_info("user = %s", destination->url->username);
    log_info("host = %s", destination->url->host);
    return destination;
}

bool call_send_invite(phone& ph, call& c, message_ptr invite)
{
    const bool is_reinvite = call_is_established(c);
    if (!is_reinvite)
        c.invite = message_clone(*invite);
    osip_transaction_t* transaction = phone_send_request(ph, std::move(invite));
    if (!transaction)
        return false;
    (is_reinvite ? c.reinv_trans : c.inv_trans) = transaction;
    if (c.alias)
        c.alias->inv_trans = transaction;
    return true;
}

bool call_place(phone& ph, call& c, const osip_to_t& destination)
{
    start_afresh(c);
    message_ptr invite =
        build_invite_msg(ph, line_of(c), destination,
                         c.anonymous ? caller_identity::withheld : caller_identity::shown);
    if (!invite) {
        log_info("build invite message error!");
        return false;
    }
    get_vos_key(*invite, c);
    if (!phone_open_media(ph, c)) {
        log_info("open media error!");
        return false;
    }
    c.local_sdp = is_current_call(c) ? line_create_sdp(c) : line_create_sdp_with_call(c);
    if (!set_sdp_body(*invite, c, c.local_sdp)) {
        log_info("create local sdp error!");
        return false;
    }
    return call_send_invite(ph, c, std::move(invite));
}

invite_result phone_invite(phone& ph, line& ln, std::string& number)
{
    const bool anonymous = number.starts_with('_');
    if (anonymous)
        number.front() = ' ';

    contact* from = choose_number(group_of(ln), number);
    if (!from) {
        log_info("Alias not found!");
        return invite_result::not_registered;
    }
    alias& account = alias_of(*from);
    account.cur_contact = from;
    ln.cur_alias = &account;

    const address_ptr destination = parse_destination(number, account.s_server);
    if (!destination || ln.cur_call)
        return invite_result::failed;

    call& c = line_set_current_call(ln, std::make_unique<call>(ln));
    c.anonymous = anonymous;
    call_set_account(c, &account, from);
    if (call_place(ph, c, *destination))
        return invite_result::placed;
    line_take_current_call(ln);
    return invite_result::failed;
}

} // namespace pvx::dolcan
