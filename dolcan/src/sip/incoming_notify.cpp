// NOTIFY requests: waiting voice messages, and the outcome of a transfer that we asked for.
#include "kernel/log.h"
#include "model/lookup.h"
#include "model/ui_messages.h"
#include "sip/call_messages.h"
#include "sip/incoming_requests.h"
#include "sip/message_forms.h"
#include "sip/request_admission.h"
#include "sip/transfer.h"

namespace pvx::dolcan {
namespace {

enum class notify_kind { other, refer, message_summary };

notify_kind get_header_byname(const osip_message_t& notify, std::string_view name)
{
    // Parameters may follow the event, such as the id of a REFER.
    const std::string_view event =
        trim(split_once(find_header(notify, name).value_or(""), ';').before);
    if (iequals(event, "refer")) {
        log_info("event is refer");
        return notify_kind::refer;
    }
    if (iequals(event, "message-summary")) {
        log_info("event is message-summary");
        return notify_kind::message_summary;
    }
    return notify_kind::other;
}

/// Nothing stands for a field that is missing or unreadable.
struct message_summary {
    std::optional<bool> waiting;
    std::optional<int> new_messages;
};

/// A line counts once its end has come, and the first count of voice messages ends the scan.
message_summary parse_message_summary(std::string_view body)
{
    body.remove_prefix(std::min(body.find_first_not_of(white_space), body.size()));
    message_summary summary;
    for (text_halves text = split_once(body, '\n'); text.found;
         text = split_once(text.after, '\n')) {
        const text_halves field = split_once(text.before, ':');
        if (istarts_with(text.before, "Voice-Message") || istarts_with(text.before, "Voicemail")) {
            // "new/old", perhaps followed by the urgent ones in brackets
            const text_halves counts = split_once(field.after, '/');
            if (field.found && counts.found)
                summary.new_messages = to_int(counts.before);
            break;
        }
        if (istarts_with(text.before, "Messages-Waiting"))
            summary.waiting =
                field.found ? std::optional(istarts_with(trim(field.after), "yes")) : std::nullopt;
    }
    return summary;
}

/// The lamp's command: "MWI" alone switches it off.
std::optional<std::string> lamp_command(const phone& ph, const message_summary& summary)
{
    const int count = summary.new_messages.value_or(-1);
    log_info("msg count: %d", count);
    // Without counts on the display, a count only adds detail to the word that messages wait.
    if (!ph.mwi && summary.waiting == true)
        return "MWI1";
    if (count > 0)
        return ph.mwi ? std::optional(format("MWI%d", count)) : std::nullopt;
    if (count == 0)
        return "MWI";
    if (summary.waiting)
        return *summary.waiting ? "MWI1" : "MWI";
    return std::nullopt;
}

void process_notify_for_message_summary(phone& ph, const osip_message_t& notify,
                                        const message_body& body)
{
    const auto command =
        lamp_command(ph, parse_message_summary(body_first_part(body).value_or("")));
    const alias* account = phone_search_alias_by_dial_digits(ph, request_user(notify));
    line* ln = account ? klist_first(group_of(*account).line_list) : nullptr;
    if (!command || !ln || !ui_speaks(ui_dialect::standard))
        return;
    if (settings.gi_mul_svr)
        line_ui_format(*ln, "LINE%d %s", account->i_id - 1, *command);
    else
        line_ui_cmd(*ln, *command);
}

/// The code of the status line that a message fragment begins with, or 0.
int fragment_status(std::string_view fragment)
{
    const text_halves status_line = split_once(trim(fragment), ' ');
    return istarts_with(status_line.before, "SIP/") ? to_int(status_line.after) : 0;
}

void process_notify_for_refer(ct_session& session, osip_message_t& notify,
                              const message_body& fragment)
{
    if (session.transferee || !session.first_call ||
        !call_matches_request(*session.first_call, notify))
        return;
    log_info("NOTIFY method match dialog!");

    const auto body = body_first_part(fragment);
    if (!body)
        return log_info("no body!");
    const int status = fragment_status(*body);
    if (status >= SIP_MULTIPLE_CHOICES) {
        log_info("status code is 4xx! transfer failed!");
        ct_session_raise(session, ct_event::notify_failed);
    } else if (status >= SIP_OK) {
        log_info("status code is 200! transfer success!");
        ct_session_raise(session, ct_event::notify_success);
    }
}

} // namespace

void nist_notify_received(phone& ph, osip_transaction_t& transaction, osip_message_t& request,
                          const message_body& body)
{
    const notify_kind kind = get_header_byname(request, "event");
    if (kind == notify_kind::other)
        return refuse_event_package(ph, transaction, request);
    ct_session* session =
        kind == notify_kind::refer ? phone_search_ct_session_by_dialog_uas(ph, request) : nullptr;
    if (kind == notify_kind::refer && !session) {
        log_info("no transfer session found!");
        // The conference key's REFER and the blind one of mode 4 have no session, and their
        // notifier speaks in the call's dialog: 481 there would ask it to end the call.
        if (!phone_search_call_by_dialog_uas(ph, request)) {
            reply(ph, transaction, SIP_CALL_TRANSACTION_DOES_NOT_EXIST);
            return;
        }
    }
    message_ptr answer = reply_create(ph, transaction, SIP_OK);
    if (answer && kind == notify_kind::message_summary)
        add_header(*answer, "Date", sip_date(time_of_day()));
    reply_send(ph, transaction, std::move(answer));

    if (session)
        process_notify_for_refer(*session, request, body);
    else if (kind == notify_kind::message_summary)
        process_notify_for_message_summary(ph, request, body);
}

} // namespace pvx::dolcan
