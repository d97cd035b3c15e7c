/*
 * Keeps two lists of sent or received messages, so that a lost packet around the answer to an
 * INVITE does no harm. Answers that the phone has sent wait in `resend_list`, where a timer sends
 * each again until an ACK, a later final answer, a CANCEL or the deadline removes it. INVITEs that
 * it has taken and ACKs that it has sent wait in `rerecv_list`, where a copy that arrives is
 * matched against them. The two filters look at an incoming message before the stack does, and
 * both lists find their records by the same INVITE key.
 */
#include "sip/resend.h"

#include "kernel/log.h"
#include "model/app.h"
#include "sip/incoming_reinvite.h"
#include "sip/transport.h"
#include "sipstack/message.h"

namespace pvx::dolcan {
namespace {

// Serves three ends: how long a 2xx is repeated, how long a record lies in `rerecv_list`, and how
// far ahead of `unanswer_exp` the repeating of a 180 stops.
constexpr auto keep_time = 10s;
constexpr auto final_answer_interval = 500ms;
constexpr auto ringing_interval = 60s; // keeps the proxies on the way from giving up

// A peer that sends INVITEs without pause pushes out the oldest records.
constexpr std::size_t max_kept_messages = 64;

// ACK and CANCEL carry the sequence number of their INVITE, so leaving the method out gives all
// three the same key. The To tag is left out too, since a first INVITE has none; where forks
// matter it is compared separately.
invite_key key_of(const osip_message_t& message)
{
    return {call_id_of(message), std::string(tag_of(message.from)), cseq_number_of(message)};
}

bool is_request(const osip_message_t& message, std::string_view method)
{
    return text_of(message.sip_method) == method;
}

bool is_success(int status)
{
    return status / 100 == 2;
}

// The list owns the record, and the reference holds only until the record is taken out by its
// timer, by a match or by the limit above.
template <class Record>
Record& keep(phone& ph, klist<Record>& list, const osip_message_t& message, std::string_view text,
             const host_port& destination)
{
    if (list.size() == max_kept_messages)
        klist_pop_back(list);
    Record& record = klist_push(list, std::make_unique<Record>(ph));
    record.invite = key_of(message);
    record.to_tag = tag_of(message.to);
    record.text = text;
    record.destination = destination;
    return record;
}

void forget_answer(phone& ph, const resend_msg& answer)
{
    log_alert("Destroy resend msg");
    klist_take(ph.resend_list, answer);
}

// Searches afresh after each removal, because the record just found is no longer in the list.
void forget_ringing(phone& ph, const invite_key& invite)
{
    const auto is_ringing = [&](const resend_msg& answer) {
        return answer.status == SIP_RINGING && answer.invite == invite;
    };
    while (const resend_msg* answer = klist_search(ph.resend_list, is_ringing))
        forget_answer(ph, *answer);
}

// The deadline is tested before sending, so the tick that finds it passed sends nothing. After
// `forget_answer` the record must not be touched, and the timer has to end with `done`.
timer_result transport_resend(resend_msg& answer)
{
    phone& ph = phone_of(answer);
    if (monotonic_now() > answer.deadline) {
        log_alert("transport resend timeout!");
        log_info("Delete 1 resend message!");
        forget_answer(ph, answer);
        return timer_result::done;
    }
    msg_send(ph, answer.text, answer.destination);
    return timer_result::again;
}

timer_result rerecv_msg_timeout(rerecv_msg& record)
{
    log_info("find rerecv timeout item!");
    log_alert("Delete 1 message!");
    klist_take(phone_of(record).rerecv_list, record);
    return timer_result::done;
}

// Null when the message cannot be turned into text; nothing is kept or sent then.
rerecv_msg* keep_for_copies(phone& ph, osip_message_t& message, const host_port& destination)
{
    const auto text = cal_message_len(message);
    if (!text)
        return nullptr;
    rerecv_msg& record = keep(ph, ph.rerecv_list, message, *text, destination);
    record.is_ack = is_request(message, "ACK");
    record.branch = branch_of(message);
    ktimer_set(timers_of(ph), keep_time, rerecv_msg_timeout, record);
    return &record;
}

bool rerecv_send(phone& ph, const rerecv_msg& ack)
{
    return msg_send(ph, ack.text, ack.destination);
}

/// Ends the repeating of the answers that an ACK names; true when the ACK is used up.
bool acknowledge(phone& ph, osip_message_t& ack)
{
    const invite_key invite = key_of(ack);
    const auto is_acknowledged = [&](const resend_msg& answer) {
        return answer.invite == invite && answer.to_tag == tag_of(ack.to);
    };
    // A 180 can match as well, but only a repeated 200 makes this an ACK for
    // `transport_process_ack`. The first ACK removes the record, so a second copy finds nothing
    // and goes on to the stack.
    bool answers_200 = false;
    while (const resend_msg* answer = klist_search(ph.resend_list, is_acknowledged)) {
        log_info("tag & cseq matched!");
        answers_200 = answers_200 || answer->status == SIP_OK;
        forget_answer(ph, *answer);
    }
    return answers_200 && transport_process_ack(ph, ack);
}

// The To tag tells forks apart: two phones that both answer one INVITE with 200 share the key, yet
// each must get its own ACK. A match uses up the answer even if sending fails; the next copy tries
// again.
bool repeat_ack(phone& ph, const osip_message_t& answer)
{
    log_info("is invite response");
    log_info("rerecv_list size = %d", ph.rerecv_list.size());
    const invite_key invite = key_of(answer);
    const rerecv_msg* ack = klist_search(ph.rerecv_list, [&](const rerecv_msg& record) {
        return record.is_ack && record.invite == invite && record.to_tag == tag_of(answer.to);
    });
    if (ack)
        rerecv_send(ph, *ack);
    return ack != nullptr;
}

// The whole text has to match, not just the key, so an INVITE that comes by another path with a
// different Via still reaches the stack.
bool is_answered_invite(const phone& ph, osip_message_t& request)
{
    log_info("is invite msg!");
    const invite_key invite = key_of(request);
    return klist_search(ph.rerecv_list, [&](const rerecv_msg& record) {
        return !record.is_ack && record.invite == invite && record.text == cal_message_len(request);
    });
}

} // namespace

void resend_note_answer(phone& ph, const osip_message_t& answer, std::string_view text,
                        const host_port& destination)
{
    const int status = answer.status_code;
    // A 100 or 183 changes nothing here. A 486 passes this test, ends the repeating of the 180
    // below, and is itself not kept.
    if (status != SIP_RINGING && status < SIP_OK)
        return;
    // Also for a 180: the stack sends it again for each copy of the INVITE, and one record will do.
    forget_ringing(ph, key_of(answer));
    if (status != SIP_RINGING && !is_success(status))
        return;

    log_info("the message is INVITE");
    resend_msg& record = keep(ph, ph.resend_list, answer, text, destination);
    record.status = status;
    // A 200 goes out about twenty times more, every 500 ms for ten seconds. If `unanswer_exp` were
    // 180 s, a 180 would have its deadline at 170 s: repeated at 60 s and 120 s, and dropped at
    // the tick of 180 s.
    record.deadline =
        monotonic_now() + (is_success(status) ? keep_time : settings.unanswer_exp - keep_time);
    ktimer_set(timers_of(ph), is_success(status) ? final_answer_interval : ringing_interval,
               transport_resend, record);
}

void rerecv_keep_invite(phone& ph, osip_message_t& invite)
{
    // The empty destination is never used: only ACK records are sent from this list, while an
    // INVITE is kept for comparison.
    keep_for_copies(ph, invite, {});
}

bool rerecv_send_ack(phone& ph, osip_message_t& ack, const host_port& destination)
{
    // Kept before it is sent, so that a copy of the 2xx can bring the ACK out again even when this
    // first sending fails.
    const rerecv_msg* record = keep_for_copies(ph, ack, destination);
    return record && rerecv_send(ph, *record);
}

bool rerecv_accepted_invite(const phone& ph, const osip_message_t& cancel)
{
    const invite_key invite = key_of(cancel);
    return klist_search(ph.rerecv_list, [&](const rerecv_msg& record) {
               // A CANCEL has the same Via branch as the INVITE it cancels, which ties it to that
               // very transaction.
               return !record.is_ack && record.invite == invite &&
                      record.branch == branch_of(cancel);
           }) != nullptr;
}

bool rerecv_acknowledged_invite(const phone& ph, const osip_message_t& answer)
{
    const invite_key invite = key_of(answer);
    return klist_search(ph.rerecv_list, [&](const rerecv_msg& record) {
               return record.is_ack && record.invite == invite;
           }) != nullptr;
}

bool transport_resend_filter(phone& ph, osip_message_t& message)
{
    if (is_request(message, "ACK")) {
        log_info("is ack!");
        return acknowledge(ph, message);
    }
    if (is_request(message, "CANCEL")) {
        // A 200 that crossed the CANCEL still stands, and still needs its ACK.
        log_info("is Cancel!");
        forget_ringing(ph, key_of(message));
    }
    return false;
}

bool transport_rerecv_filter(phone& ph, osip_message_t& message)
{
    // A status code of 0 marks a request. Answers to other methods fall through and are let pass.
    if (message.status_code != 0 && cseq_method_of(message) == "INVITE")
        return repeat_ack(ph, message);
    return is_request(message, "INVITE") && is_answered_invite(ph, message);
}

} // namespace pvx::dolcan
