#include "sip/callbacks.h"

#include "kernel/log.h"
#include "model/lookup.h"
#include "sip/incoming_invite.h"
#include "sip/incoming_requests.h"
#include "sip/invite_answers.h"
#include "sip/nict_answers.h"
#include "sip/register_answers.h"
#include "sip/request_admission.h"
#include "sip/resend.h"
#include "sip/routing.h"
#include "sip/transactions.h"
#include "sip/transport.h"
#include "sipstack/message.h"

namespace pvx::dolcan {
namespace {

phone& phone_of(const osip_transaction_t& transaction)
{
    auto* stack = static_cast<osip_t*>(transaction.config);
    return *static_cast<phone*>(osip_get_application_context(stack));
}

bool send_msg(phone& ph, osip_message_t& message, const host_port& via_address)
{
    // The stack sends the same message again, so only a copy may be rewritten.
    const message_ptr copy = has_strict_route(message) ? message_clone(message) : nullptr;
    osip_message_t& outgoing = copy ? *copy : message;

    const std::optional<host_port> destination = sipmsg_get_destination(outgoing, via_address);
    if (!destination) {
        log_info("get destination error!");
        return false;
    }
    const std::optional<std::string> text = cal_message_len(outgoing);
    if (!text)
        return false;
    msg_send(ph, *text, *destination); // a datagram that cannot be queued is one that was lost
    if (message.status_code != 0 && cseq_method_of(message) == "INVITE")
        resend_note_answer(ph, message, *text, *destination);
    return true;
}

/// Where the library says that an answer goes; a port that it cannot be is none.
host_port via_address_of(const char* host, int port)
{
    return {std::string(text_of(host)), std::in_range<std::uint16_t>(port)
                                            ? static_cast<std::uint16_t>(port)
                                            : std::uint16_t{0}};
}

int on_send(osip_transaction_t* transaction, osip_message_t* message, char* host, int port, int)
{
    return send_msg(phone_of(*transaction), *message, via_address_of(host, port)) ? 0 : -1;
}

void on_kill(int, osip_transaction_t* transaction)
{
    kill_transaction(phone_of(*transaction), *transaction);
}

template <void (*Handler)(phone&, osip_transaction_t&, osip_message_t&)>
void on_message(int, osip_transaction_t* transaction, osip_message_t* message)
{
    Handler(phone_of(*transaction), *transaction, *message);
}

/// A request reaches its handler only when the phone serves what it asks for. Its body is split
/// once, for the admission and for a handler that reads it.
template <auto Handler>
void on_request(int, osip_transaction_t* transaction, osip_message_t* request)
{
    phone& ph = phone_of(*transaction);
    const message_body body = message_body_of(*request);
    if (!request_admitted(ph, *transaction, *request, body))
        return;
    if constexpr (std::is_invocable_v<decltype(Handler), phone&, osip_transaction_t&,
                                      osip_message_t&, const message_body&>)
        Handler(ph, *transaction, *request, body);
    else
        Handler(ph, *transaction, *request);
}

struct message_callback {
    osip_message_callback_type_t kind;
    osip_message_cb_t handler;
};

constexpr message_callback message_callbacks[] = {
    {OSIP_NICT_STATUS_2XX_RECEIVED, on_message<nict_status_2xx_received>},
    {OSIP_NICT_STATUS_4XX_RECEIVED, on_message<nict_status_4xx_received>},
    {OSIP_NICT_STATUS_5XX_RECEIVED, on_message<nict_status_err_received>},
    {OSIP_NICT_STATUS_6XX_RECEIVED, on_message<nict_status_err_received>},
    {OSIP_ICT_STATUS_1XX_RECEIVED, on_message<ict_status_1xx_received>},
    {OSIP_ICT_STATUS_2XX_RECEIVED, on_message<ict_status_2xx_received>},
    {OSIP_ICT_STATUS_3XX_RECEIVED, on_message<ict_status_3xx_received>},
    {OSIP_ICT_STATUS_4XX_RECEIVED, on_message<ict_status_4xx_received>},
    {OSIP_ICT_STATUS_5XX_RECEIVED, on_message<ict_status_err_received>},
    {OSIP_ICT_STATUS_6XX_RECEIVED, on_message<ict_status_err_received>},
    {OSIP_IST_INVITE_RECEIVED, on_request<ist_invite_received>},
    {OSIP_NIST_CANCEL_RECEIVED, on_request<nist_cancel_received>},
    {OSIP_NIST_BYE_RECEIVED, on_request<nist_bye_received>},
    {OSIP_NIST_OPTIONS_RECEIVED, on_request<nist_options_received>},
    {OSIP_NIST_NOTIFY_RECEIVED, on_request<nist_notify_received>},
    {OSIP_NIST_INFO_RECEIVED, on_request<nist_info_received>},
    {OSIP_NIST_SUBSCRIBE_RECEIVED, on_request<refuse_event_package>},
    {OSIP_NIST_REGISTER_RECEIVED, on_request<nist_unknown_request_received>}, // always 405
    {OSIP_NIST_UNKNOWN_REQUEST_RECEIVED, on_request<nist_unknown_request_received>},
};

/// Silence in answer to an INVITE also suggests that the server has lost us.
void invite_ended(phone& ph, osip_transaction_t& transaction)
{
    ict_ended(ph, transaction);
    line* ln = phone_search_line_by_transaction(ph, transaction);
    if (!ln) {
        log_info("line not found!");
    } else if (!ln->cur_call->dialog) {
        line_raise(*ln, line_event::lne_timeout);
        group_registration_lost(group_of(*ln));
    }
}

} // namespace

void phone_set_callback(phone& ph)
{
    osip_t* stack = ph.stack.osip.get();
    osip_set_application_context(stack, &ph);
    osip_set_cb_send_message(stack, on_send);
    for (int kind : {OSIP_ICT_KILL_TRANSACTION, OSIP_IST_KILL_TRANSACTION,
                     OSIP_NICT_KILL_TRANSACTION, OSIP_NIST_KILL_TRANSACTION})
        osip_set_kill_transaction_callback(stack, kind, on_kill);
    for (const message_callback& callback : message_callbacks)
        osip_set_message_callback(stack, callback.kind, callback.handler);
}

bool send_stateless_response(phone& ph, osip_message_t& response)
{
    text_ptr host;
    int port = 0;
    osip_response_get_destination(&response, out(host), &port);
    return send_msg(ph, response, via_address_of(host.get(), port));
}

void kill_transaction(phone& ph, osip_transaction_t& transaction)
{
    if (transaction.ctx_type == ICT || transaction.ctx_type == IST)
        invite_ended(ph, transaction);
    else if (transaction.ctx_type == NICT)
        nict_ended(ph, transaction);
    phone_trans_release(ph, transaction);
}

} // namespace pvx::dolcan
