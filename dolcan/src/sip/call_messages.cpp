#include "sip/call_messages.h"

#include "kernel/log.h"
#include "sip/line_sdp.h"
#include "sip/message_forms.h"
#include "sip/response_builders.h"
#include "sip/sdp_readers.h"
#include "sip/transactions.h"

namespace pvx::dolcan {

bool call_is_established(const call& c)
{
    return c.dialog && c.dialog->state == DIALOG_CONFIRMED;
}

bool call_awaits_our_answer(const call& c)
{
    return c.dialog && c.dialog->type == CALLEE && c.inv_trans && !call_is_established(c);
}

bool call_keeps_hold(const call& c)
{
    return c.pending == pending_kind::held && line_of(c).state == line_state::holding;
}

bool set_sdp_body(osip_message_t& message, call& c, const sdp_ptr& sdp)
{
    const auto text = sdp ? call_sdp_text(c, *sdp) : std::nullopt;
    if (text)
        set_body(message, sdp_content_type, *text);
    return text.has_value();
}

message_ptr reply_create(phone& ph, osip_transaction_t& transaction, int status,
                         std::string_view tag)
{
    message_ptr answer = build_response_msg(*transaction.orig_request, ph, status);
    if (!answer)
        log_info("build response error!");
    else if (tag_of(answer->to).empty())
        set_tag(*answer->to, tag.empty() ? osip_call_id_new_random() : std::string(tag));
    return answer;
}

message_ptr reply_create(call& c, osip_transaction_t& transaction, int status)
{
    phone& ph = phone_of(c);
    message_ptr answer =
        reply_create(ph, transaction, status, c.dialog ? text_of(c.dialog->local_tag) : "");
    if (!answer) {
        log_info("build invite response error!");
        return nullptr;
    }
    if (c.contact)
        set_contact_by_user(*answer, ph, c.contact->s_digits);
    else
        set_contact(*answer, group_of(line_of(c)));
    // A transferor reads in the answer that makes the dialog whether it may replace the call.
    if (MSG_IS_STATUS_2XX(answer.get()))
        set_supported(*answer);
    return answer;
}

bool reply_send(phone& ph, osip_transaction_t& transaction, message_ptr answer)
{
    return answer && phone_send_response(ph, transaction, std::move(answer));
}

bool reply(phone& ph, osip_transaction_t& transaction, int status)
{
    return reply_send(ph, transaction, reply_create(ph, transaction, status));
}

std::string_view request_user(const osip_message_t& request)
{
    return request.req_uri ? text_of(request.req_uri->username) : "";
}

} // namespace pvx::dolcan
