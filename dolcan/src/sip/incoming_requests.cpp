#include "sip/incoming_requests.h"

#include "kernel/log.h"
#include "model/lookup.h"
#include "model/ui_messages.h"
#include "sip/call_ending.h"
#include "sip/call_messages.h"
#include "sip/call_requests.h"
#include "sip/message_forms.h"
#include "sip/numbers.h"
#include "sip/request_admission.h"
#include "sip/resend.h"
#include "sip/transfer.h"

namespace pvx::dolcan {
namespace {

constexpr int provider_that_wants_every_bye_accepted = 1;
constexpr std::size_t max_message_notice = 1023;

void report_missed_waiting_call(line& ln, const call& c)
{
    const call_record record{call_direction::in, call_get_user_name(c), call_get_display_name(c)};
    if (ui_speaks(ui_dialect::new_ui))
        line_ui_cmd(ln, build_cdr(record));
    if (!ui_speaks(ui_dialect::standard) || !c.alias)
        return;
    if (settings.gi_mul_svr)
        line_ui_format(ln, "CDR I #%d%s \"%s\" %d %d", c.alias->i_id - 1, record.number,
                       record.name, 0, 0);
    else
        line_ui_format(ln, "CDR I %s \"%s\" %d %d", record.number, record.name, 0, 0);
}

/// The caller gives up before we have answered.
void caller_gives_up(phone& ph, call& c)
{
    line& ln = line_of(c);
    phone_unanswer(ph, c, SIP_REQUEST_TERMINATED);
    if (is_current_call(c))
        return call_end_with(c, line_event::lne_call_end);
    report_missed_waiting_call(ln, c);
    line_take_call(c);
    line_raise(ln, line_event::lne_refresh);
}

/// What follows the separator, if anything does.
std::optional<std::string_view> value_after(std::string_view text, char separator)
{
    const std::string_view value = split_once(text, separator).after;
    const std::size_t start = value.find_first_not_of(' ');
    return start == std::string_view::npos ? std::nullopt : std::optional(value.substr(start));
}

bool pass_on_info_line(const call& c, std::string_view text)
{
    if (const auto key = value_after(text, '='); key && istarts_with(text, "signal"))
        call_ui_format(c, "DTMF %s", *key);
    else if (const auto caller = value_after(text, ':');
             caller && istarts_with(text, "calling-number"))
        call_ui_format(c, "SCRI %s pending", *caller);
    else if (istarts_with(text, "stop CallWaitingTone"))
        call_ui_cmd(c, "SCRI");
    else
        return false;
    return true;
}

/// The first line that means something decides. Only the first may lack its line end.
void parse_sip_body(std::string_view body, const call& c)
{
    std::vector<std::string_view> lines = split(body, '\r');
    if (lines.size() > 1)
        lines.pop_back();
    for (std::string_view text : lines) {
        text.remove_prefix(std::min(text.find_first_not_of("\n "), text.size()));
        if (pass_on_info_line(c, text))
            return;
    }
}

std::string_view get_mid(const osip_message_t& message)
{
    return find_header(message, "Message-ID").value_or("0");
}

/// The message as the UI gets it: of its control characters only the line ends remain.
std::string message_text(std::string_view body)
{
    std::string text = blank_controls(body);
    for (std::size_t at = 0; at < body.size(); ++at) {
        if (body[at] == '\r' || body[at] == '\n')
            text[at] = body[at];
    }
    return text;
}

/// Which account or number a text message is for, in the modes that have several.
std::string message_selector(const osip_message_t& message, const alias& account)
{
    if (!settings.gi_mul_svr && !settings.gi_mul_num)
        return "";
    const contact* number =
        settings.gi_mul_num ? get_contact_from_received_msg(message, account) : nullptr;
    log_info("lpst_contact=%p", number);
    if (number)
        return format("#%d", number->i_id + 1);
    return format("#%d", settings.gi_mul_svr ? account.i_id - 1 : 1);
}

/// The text to show: of a body in parts its text part, and a body alone whatever it says it is.
std::optional<std::string_view> message_text_of(const message_body& body)
{
    if (!body.whole.in_parts)
        return body_first_part(body);
    return body_find(body, text_content_type).content;
}

bool message_process(phone& ph, const osip_message_t& message, const message_body& text)
{
    const alias* account = phone_search_alias_by_dial_digits(ph, request_user(message));
    line* ln = account ? klist_first(group_of(*account).line_list) : nullptr;
    const auto body = message_text_of(text);
    if (!ln || !body || body->empty())
        return false;

    const std::string notice =
        format("MSG%s %s %s %s", message_selector(message, *account),
               blank_controls(user_of(message.from)), blank_controls(get_mid(message)),
               message_text(body->substr(0, max_message_notice)));
    log_info("%s", notice);
    line_ui_cmd(*ln, notice.substr(0, max_message_notice));
    return true;
}

/// The status that a REFER gets. Only the peer of the call in progress can send the phone on.
int refer_process(phone& ph, osip_message_t& refer)
{
    const auto target = find_header(refer, "Refer-To");
    if (!target) {
        log_info("no refer-to header, reject it!");
        return SIP_BAD_REQUEST;
    }
    const call* c = phone_search_call_by_dialog_uas(ph, refer);
    if (!c) {
        // Well formed, and never taken: the phone follows a REFER only within a call.
        log_info("no call found, reject it!");
        return SIP_FORBIDDEN;
    }
    if (!is_current_call(*c)) {
        log_info("Bad, not for current call. reject it!");
        return SIP_BAD_REQUEST;
    }
    log_info("%s", *target);
    if (!phone_transfer_invite(ph, line_of(*c), *target)) {
        log_info("build transfer invite error!");
        return SIP_BAD_REQUEST;
    }
    return SIP_ACCEPTED;
}

/// The status that OPTIONS gets for the user that it names.
int options_status(const osip_message_t& request, const alias* account)
{
    if (request_user(request).empty()) {
        log_info("user name not found!");
        return SIP_BAD_REQUEST;
    }
    if (!account) {
        log_info("no group match the user name!");
        return SIP_NOT_FOUND;
    }
    if (group_of(*account).line_list.empty()) {
        log_info("no line found!");
        return SIP_NOT_FOUND;
    }
    return SIP_OK;
}

} // namespace

void nist_cancel_received(phone& ph, osip_transaction_t& transaction, osip_message_t& request)
{
    // Only the INVITE's own transaction can be cancelled, and sharing its dialog is not enough.
    osip_transaction_t* invite = sip_stack_find_cancelled(ph.stack, request);
    if (!invite && !rerecv_accepted_invite(ph, request)) {
        reply(ph, transaction, SIP_CALL_TRANSACTION_DOES_NOT_EXIST);
        return;
    }
    call* c = phone_search_call_by_dialog_uas(ph, request);
    const osip_message_t* answered = invite ? invite->last_response : nullptr;
    const std::string_view tag = c          ? text_of(c->dialog->local_tag)
                                 : answered ? tag_of(answered->to)
                                            : "";
    reply_send(ph, transaction, reply_create(ph, transaction, SIP_OK, tag));
    if (c && invite && c->inv_trans == invite && call_awaits_our_answer(*c))
        caller_gives_up(ph, *c);
}

void nist_bye_received(phone& ph, osip_transaction_t& transaction, osip_message_t& request)
{
    call* c = phone_search_call_by_dialog_uas(ph, request);
    const bool accepted = c || settings.gi_pmode == provider_that_wants_every_bye_accepted;
    reply(ph, transaction, accepted ? SIP_OK : SIP_CALL_TRANSACTION_DOES_NOT_EXIST);
    if (!c)
        return;
    if (call_awaits_our_answer(*c))
        return caller_gives_up(ph, *c);
    if (!call_is_established(*c))
        phone_hang_up(ph, *c); // our INVITE is still open
    call_ended_by_peer(*c);
}

void nist_info_received(phone& ph, osip_transaction_t& transaction, osip_message_t& request,
                        const message_body& body)
{
    const call* c = phone_search_call_by_dialog_uas(ph, request);
    reply(ph, transaction, c ? SIP_OK : SIP_CALL_TRANSACTION_DOES_NOT_EXIST);
    if (!c)
        return;
    if (has_content_type(request, "audio/telephone-event")) {
        // The user only hears that a key was pressed; the event itself is not read.
        log_info("should generate DTMF!");
        call_ui_format(*c, "DTMF %d", ph.next_info_tone);
        ph.next_info_tone = (ph.next_info_tone + 1) % 10;
    } else if (const auto text = body_first_part(body)) {
        parse_sip_body(*text, *c);
    }
}

void nist_options_received(phone& ph, osip_transaction_t& transaction, osip_message_t& request)
{
    const alias* account = phone_search_alias_by_dial_digits(ph, request_user(request));
    const int status = options_status(request, account);
    message_ptr answer = reply_create(ph, transaction, status);
    if (answer && status == SIP_OK) {
        set_contact(*answer, group_of(*account));
        set_allow(*answer);
        set_accept(*answer);
        set_supported(*answer);
    }
    reply_send(ph, transaction, std::move(answer));
}

void nist_unknown_request_received(phone& ph, osip_transaction_t& transaction,
                                   osip_message_t& request, const message_body& body)
{
    const std::string_view method = text_of(request.sip_method);
    if ((method == "REFER" || method == "MESSAGE") && names_gone_dialog(ph, request))
        reply(ph, transaction, SIP_CALL_TRANSACTION_DOES_NOT_EXIST);
    else if (method == "REFER")
        reply(ph, transaction, refer_process(ph, request));
    else if (method == "MESSAGE")
        reply(ph, transaction, message_process(ph, request, body) ? SIP_OK : SIP_BAD_REQUEST);
}

} // namespace pvx::dolcan
