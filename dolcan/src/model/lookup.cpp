/*
 * Finds the account, line, call or transfer session that a SIP transaction, message or id belongs
 * to, across the whole phone or within one group. The work is split into walks, which go through
 * groups and lines in order, and tests, which refers_to and the dialog matchers build and the
 * walks apply to each object. search_calls sees current and pending calls but not those that a
 * transfer session holds, so a null from it does not mean that the call has ended.
 */
#include "model/lookup.h"

#include "kernel/log.h"

#include <algorithm>

namespace pvx::dolcan {
namespace {

/// The first pointer that `find` gives for a line.
template <class Find>
auto search_lines(const phone& ph, Find find) -> decltype(find(std::declval<line&>()))
{
    // The pointer type that `find` returns becomes the result's, so the same walk serves lines,
    // calls and sessions.
    for (const group& g : ph.group_list) {
        for (line& ln : g.line_list) {
            if (auto* found = find(ln))
                return found;
        }
    }
    return nullptr;
}

template <class Matches>
alias* search_accounts(const phone& ph, Matches matches)
{
    for (const group& g : ph.group_list) {
        if (alias* found = klist_search(g.alias_list, matches))
            return found;
    }
    log_info("alias not found!");
    return nullptr;
}

template <class Matches>
call* search_calls(const phone& ph, Matches matches)
{
    return search_lines(ph, [&](const line& ln) { return line_search_call(ln, matches); });
}

template <class Matches>
ct_session* search_sessions(const phone& ph, Matches matches)
{
    return search_lines(ph, [&](const line& ln) {
        return klist_search(ln.ct_sessions, [&](const ct_session& session) {
            return ct_session_search_call(session, matches) != nullptr;
        });
    });
}

template <class T>
auto refers_to(osip_transaction_t* T::*member, const osip_transaction_t& trans)
{
    // The comparison is by address, so a member that is null matches nothing. The transaction is
    // held by reference and must outlive the returned test.
    return [member, &trans](const T& object) { return object.*member == &trans; };
}

auto dialog_of_request(osip_message_t& request)
{
    return [&request](const call& c) { return call_matches_request(c, request); };
}

auto dialog_of_response(osip_message_t& response)
{
    return [&response](const call& c) { return call_matches_response(c, response); };
}

template <class Matches>
line* search_current_calls(const group& g, Matches matches)
{
    // Held and waiting calls are not looked at, and a line without a current call is passed over.
    return klist_search(g.line_list,
                        [&](const line& ln) { return ln.cur_call && matches(*ln.cur_call); });
}

bool line_search_trans_cmp(const line& ln, const osip_transaction_t& trans)
{
    return ln.cur_call && ln.cur_call->inv_trans == &trans;
}

} // namespace

alias* phone_search_alias_by_dial_digits(const phone& ph, std::string_view digits)
{
    for (const group& g : ph.group_list) {
        if (alias* found = group_search_by_alias(g, digits))
            return found;
    }
    return nullptr;
}

alias* phone_search_alias_by_transaction(const phone& ph, const osip_transaction_t& trans)
{
    return search_accounts(ph, [&](const alias& account) {
        return alias_get_contact_by_transaction(account, trans) != nullptr;
    });
}

alias* phone_search_alias_by_inv_transaction(const phone& ph, const osip_transaction_t& trans)
{
    return search_accounts(ph, refers_to(&alias::inv_trans, trans));
}

alias* phone_search_alias_by_sub_trans(const phone& ph, const osip_transaction_t& trans)
{
    return search_accounts(ph, refers_to(&alias::sub_trans, trans));
}

alias* phone_search_alias_by_bye_transaction(const phone& ph, const osip_transaction_t& trans)
{
    return search_accounts(ph, refers_to(&alias::bye_trans, trans));
}

line* phone_search_line_by_transaction(const phone& ph, const osip_transaction_t& trans)
{
    return search_lines(ph,
                        [&](line& ln) { return line_search_trans_cmp(ln, trans) ? &ln : nullptr; });
}

line* line_search_dialog_uas(const group& g, osip_message_t& request)
{
    return search_current_calls(g, dialog_of_request(request));
}

line* line_search_dialog_uac(const group& g, osip_message_t& response)
{
    return search_current_calls(g, dialog_of_response(response));
}

line* line_search_notin_dial(const group& g)
{
    // Any other state will do, connected or idle_error included, so the line given need not be
    // free.
    return klist_search(g.line_list, [](const line& ln) {
        return ln.state != line_state::dial && ln.state != line_state::dialing;
    });
}

call* phone_search_call_by_inv_trans(const phone& ph, const osip_transaction_t& trans)
{
    return search_calls(ph, refers_to(&call::inv_trans, trans));
}

call* phone_search_call_by_reinv_trans(const phone& ph, const osip_transaction_t& trans)
{
    call* found = search_calls(ph, refers_to(&call::reinv_trans, trans));
    if (found && is_current_call(*found))
        log_info("match current call %p to %p", found, &trans);
    return found;
}

call* phone_search_call_by_dialog_uas(const phone& ph, osip_message_t& request)
{
    const auto matches = dialog_of_request(request);
    // Current and pending calls of the whole phone come first; the sessions are searched only when
    // none of those matches.
    if (call* found = search_calls(ph, matches))
        return found;
    return search_lines(ph, [&](const line& ln) {
        for (const ct_session& session : ln.ct_sessions) {
            if (call* found = ct_session_search_call(session, matches))
                return found;
        }
        return static_cast<call*>(nullptr);
    });
}

call* phone_search_call_by_dialog_uac(const phone& ph, osip_message_t& response)
{
    return search_calls(ph, dialog_of_response(response));
}

ct_session* phone_search_ct_session_by_transaction(const phone& ph, const osip_transaction_t& trans)
{
    return search_sessions(ph, refers_to(&call::inv_trans, trans));
}

ct_session* phone_search_ct_session_by_dialog_uas(const phone& ph, osip_message_t& request)
{
    return search_sessions(ph, dialog_of_request(request));
}

ct_session* phone_search_ct_session_by_dialog_uac(const phone& ph, osip_message_t& response)
{
    return search_sessions(ph, dialog_of_response(response));
}

ct_session* phone_search_ct_session_by_call(const phone& ph, const call& c)
{
    // Compares addresses, so only a call that a session holds is found; a current or pending one
    // gives null.
    return search_sessions(ph, [&](const call& other) { return &other == &c; });
}

// The pointers are borrowed and stay valid only while their calls live, so raising an event may
// leave some of them dangling.
std::vector<call*> phone_calls(const phone& ph)
{
    std::vector<call*> calls;
    // Returning false makes each search go on to the next call, so the two walks visit them all:
    // current and pending calls first, then those in sessions. A call has one owner at a time, so
    // it is listed once.
    const auto note = [&](call& c) {
        calls.push_back(&c);
        return false;
    };
    search_calls(ph, note);
    search_sessions(ph, note);
    return calls;
}

call* phone_find_call(const phone& ph, call_id id)
{
    // The id is compared, not an old pointer, so this can be asked after a handler may have ended
    // the call.
    return search_lines(ph, [id](const line& ln) { return line_find_call(ln, id); });
}

bool phone_has_replaced_dialog(const phone& ph, std::string_view replaces)
{
    // Calls in transfer sessions count here, which group_search_call_by_replaces leaves out.
    return std::ranges::any_of(phone_calls(ph),
                               [&](const call* c) { return call_matches_replaces(*c, replaces); });
}

} // namespace pvx::dolcan
