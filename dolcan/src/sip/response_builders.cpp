/*
 * Builds the phone's answers to requests: a common skeleton is copied from the request, then given
 * a route, and for a redirect also a Contact. Both public builders start from the same skeleton
 * and return null when it cannot be made. The caller owns the message that it gets and has still
 * to send it.
 */
#include "sip/response_builders.h"

#include "kernel/log.h"
#include "model/phone.h"
#include "sip/message_forms.h"
#include "sip/routing.h"

#include <algorithm>

namespace pvx::dolcan {
namespace {

struct reason {
    int code;
    std::string_view phrase;
};

// The phrases of RFC 3261, with 202 of RFC 3515 and 489 of RFC 6665: every status that the phone
// sends is among them.
constexpr reason g_reason_map[] = {
    {100, "Trying"},
    {180, "Ringing"},
    {181, "Call Is Being Forwarded"},
    {182, "Queued"},
    {183, "Session Progress"},
    {200, "OK"},
    {202, "Accepted"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Moved Temporarily"},
    {305, "Use Proxy"},
    {380, "Alternative Service"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {410, "Gone"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Unsupported URI Scheme"},
    {420, "Bad Extension"},
    {421, "Extension Required"},
    {423, "Interval Too Brief"},
    {480, "Temporarily Unavailable"},
    {481, "Call/Transaction Does Not Exist"},
    {482, "Loop Detected"},
    {483, "Too Many Hops"},
    {484, "Address Incomplete"},
    {485, "Ambiguous"},
    {486, "Busy Here"},
    {487, "Request Terminated"},
    {488, "Not Acceptable Here"},
    {489, "Bad Event"},
    {491, "Request Pending"},
    {493, "Undecipherable"},
    {500, "Server Internal Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Server Time-out"},
    {505, "Version Not Supported"},
    {513, "Message Too Large"},
    {600, "Busy Everywhere"},
    {603, "Decline"},
    {604, "Does Not Exist Anywhere"},
    {606, "Not Acceptable"},
};

/// True also when the request lacks the header: its Via alone brings the answer to the sender.
template <class T>
bool copy_header(const T* from, T*& to, int (*clone)(const T*, T**))
{
    // The clone functions of the stack return 0 on success. With no header to copy, `to` stays as
    // it was.
    return !from || clone(from, &to) == 0;
}

// The To header is copied as it stands, so the answer has a To tag only if the request had one;
// none is made here. A failed copy drops the half-built message with its pointer.
message_ptr response_create(const osip_message_t& request, const phone& ph, int code)
{
    message_ptr response = message_create();
    if (!copy_header(request.to, response->to, osip_to_clone) ||
        !copy_header(request.from, response->from, osip_from_clone) ||
        !copy_header(request.call_id, response->call_id, osip_call_id_clone) ||
        !copy_header(request.cseq, response->cseq, osip_cseq_clone)) {
        log_info("sip msg init error!");
        return nullptr;
    }
    // The message frees its own strings, so it must be given allocated copies and not the
    // literals.
    response->sip_version = osip_text("SIP/2.0");
    response->status_code = code;
    response->reason_phrase = osip_text(get_reason(code));
    // The Vias lead the answer back along the path of the request, and the Record-Route headers
    // let the caller learn the route for later requests in the dialog.
    vias_copy(request, *response);
    record_routes_copy(request, *response);
    set_user_agent(*response, ph);
    // There is no body yet; whoever attaches one has to see to this length as well.
    osip_message_set_content_length(response.get(), "0");
    return response;
}

} // namespace

// Gives 487 as "Request Terminated", and a code outside the table, such as 499, as "Unknown". The
// text is never empty and lives as long as the program.
std::string_view get_reason(int code)
{
    const auto* known = std::ranges::find(g_reason_map, code, &reason::code);
    return known != std::end(g_reason_map) ? known->phrase : "Unknown";
}

message_ptr build_response_msg(const osip_message_t& request, phone& ph, int code)
{
    message_ptr response = response_create(request, ph, code);
    // A missing route is only logged, and the answer is still returned; null means that the
    // headers could not be copied.
    if (response && !set_route(*response, ph, &request))
        log_info("set route fail!");
    return response;
}

message_ptr build_3xx_msg(const osip_message_t& request, alias& account, int code)
{
    message_ptr response = response_create(request, phone_of(account), code);
    address_ptr target = make_address(account.s_forward_number, account.s_server);
    // Without a target the redirect would name nowhere to go, so no answer is built at all.
    if (!response || !target)
        return nullptr;
    // `release` hands the address to the contact list, which frees it with the message; -1 appends
    // it at the end.
    osip_list_add(&response->contacts, target.release(), -1);
    // The route comes from the account here, not from the request as in `build_response_msg`.
    set_route_by_alias(*response, account);
    return response;
}

} // namespace pvx::dolcan
