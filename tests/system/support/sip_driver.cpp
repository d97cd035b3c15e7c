/*
 * Plays the SIP peer of a phone over one UDP socket on loopback. The state of a dialog stays with
 * the caller, in the messages it holds: each new request copies its From, To and Call-ID from such
 * a message, and the driver itself keeps little more than a serial number. Nothing runs in the
 * background, so what the phone sends waits in the socket until the next await call, which drops
 * the messages it is not looking for.
 */
#include "tests/system/support/sip_driver.h"

#include "common/format.h"

#include <stdexcept>

namespace pvx::test {
namespace {

constexpr auto repeat_interval = 500ms;
// One tag serves every call from the phone, as the Call-ID tells them apart; respond() and
// hang_up() must use the same one.
constexpr std::string_view own_tag = ";tag=driver";

/// Just the three headers that name a dialog.
sip_text dialog(std::string_view from, std::string_view to, std::string_view call_id)
{
    // The dash fills the place of the start line; send_request() takes only the headers from this
    // text.
    return {format("-\r\nFrom: %s\r\nTo: %s\r\nCall-ID: %s\r\n\r\n", from, to, call_id)};
}

} // namespace

sip_driver::sip_driver(std::uint16_t own_port, std::uint16_t phone_port)
    : own_{ipv4_loopback, own_port}, phone_{ipv4_loopback, phone_port},
      socket_(open_socket(AF_INET, SOCK_DGRAM))
{
    if (!bind_socket(socket_.get(), own_))
        throw std::runtime_error(format("cannot bind %s: %m", to_string(own_)));
}

sip_text sip_driver::request(std::string_view method, std::string_view user,
                             const sip_extras& extras)
{
    const std::string uri = format("sip:%s@%s", user, to_string(phone_));
    // This raises serial_, so it must come before the tag and the Call-ID: the first request from
    // port 5070 has branch z9hG4bK5070-1, tag 1 and Call-ID 5070-1@driver.
    const std::string via = new_via();
    const sip_text like = dialog(format("\"Far\" <sip:900@%s>;tag=%d", to_string(own_), serial_),
                                 format("<%s>", uri), format("%d-%d@driver", own_.port, serial_));
    return send_request(method, uri, via, like, 1, extras);
}

sip_text sip_driver::cancel(const sip_text& invite)
{
    // SIP matches a CANCEL to its INVITE by the branch and the CSeq number, hence the old Via and
    // not a new one.
    return send_request("CANCEL", invite.uri(), invite.header("Via"), invite, invite.cseq(), {});
}

sip_text sip_driver::request_in(const sip_text& answer, std::string_view method,
                                const sip_extras& extras)
{
    // An answer with CSeq 1 leads to ACK 1 or BYE 2. Passing an older answer would use a number
    // twice.
    return send_request(method, uri_of(answer.header("Contact")), new_via(), answer,
                        answer.cseq() + (method == "ACK" ? 0 : 1), extras);
}

sip_text sip_driver::hang_up(const sip_text& invite)
{
    // The phone made this call, so the sides swap: its To, with the tag that respond() gave it,
    // becomes our From.
    const sip_text like =
        dialog(invite.header("To").append(own_tag), invite.header("From"), invite.call_id());
    return send_request("BYE", uri_of(invite.header("Contact")), new_via(), like, 1, {});
}

void sip_driver::respond(const sip_text& request, int status, const sip_extras& extras)
{
    // A registrar's answer lists the registered contact, so REGISTER gets its own back; other
    // answers name this driver. The To tag is added only where the request has none.
    const bool registers = request.method() == "REGISTER";
    send(compose(format("SIP/2.0 %d Answer", status),
                 {"Via: " + request.header("Via"), "From: " + request.header("From"),
                  format("To: %s%s", request.header("To"), request.to_tag().empty() ? own_tag : ""),
                  "Call-ID: " + request.call_id(), "CSeq: " + request.header("CSeq"),
                  registers ? "Contact: " + request.header("Contact")
                            : format("Contact: <sip:900@%s>", to_string(own_))},
                 extras));
}

sip_text sip_driver::await_answer(const sip_text& request, int least_status)
{
    bool heard = false;
    for (const instant deadline = monotonic_now() + patience; monotonic_now() < deadline;) {
        const auto answer = receive(monotonic_now() + repeat_interval);
        // Only a silent interval repeats the request, and even a 100 ends the repeats.
        if (!answer && !heard)
            send(request.text);
        if (!answer || answer->status() == 0 || !answer->same_transaction(request))
            continue;
        heard = true;
        // After a refusal such as 486, the ACK belongs to the INVITE's transaction and keeps its
        // Via; after a 200 it is a transaction of its own, with a new branch, sent to the answer's
        // Contact.
        if (request.method() == "INVITE" && answer->status() >= 300)
            send_request("ACK", request.uri(), request.header("Via"), *answer, request.cseq(), {});
        else if (request.method() == "INVITE" && answer->status() >= 200)
            request_in(*answer, "ACK");
        if (answer->status() >= least_status)
            return *answer;
    }
    throw std::runtime_error("no answer to\n" + request.text);
}

sip_text sip_driver::await_request(std::string_view method)
{
    const instant deadline = monotonic_now() + patience;
    while (const auto message = receive(deadline)) {
        if (message->method() == method)
            return *message;
    }
    throw std::runtime_error(format("no %s came", method));
}

sip_text sip_driver::send(std::string text)
{
    // Automatic ACKs and 200s count too, so after an answered INVITE this is the time of the ACK.
    last_departure_ = monotonic_now();
    send_to(socket_.get(), as_bytes(text), phone_);
    return {std::move(text)};
}

sip_text sip_driver::send_request(std::string_view method, std::string_view uri,
                                  const std::string& via, const sip_text& like, int cseq,
                                  const sip_extras& extras)
{
    return send(compose(format("%s %s SIP/2.0", method, uri),
                        {"Via: " + via, "Max-Forwards: 70", "From: " + like.header("From"),
                         "To: " + like.header("To"), "Call-ID: " + like.call_id(),
                         format("CSeq: %d %s", cseq, method),
                         format("Contact: <sip:900@%s>", to_string(own_))},
                        extras));
}

std::optional<sip_text> sip_driver::receive(instant deadline)
{
    while (wait_ready(socket_.get(), POLLIN, deadline)) {
        const auto datagram = receive_from(socket_.get(), buffer_);
        last_arrival_ = monotonic_now();
        if (!datagram || !contains(as_text(*datagram), "SIP/2.0"))
            continue; // a keepalive
        const sip_text message{std::string(as_text(*datagram))};
        // An ACK must never be answered, and the answer to an INVITE is the test's to choose.
        if (message.status() == 0 && message.method() != "INVITE" && message.method() != "ACK")
            respond(message, 200);
        return message;
    }
    return std::nullopt;
}

std::string sip_driver::new_via()
{
    return format("SIP/2.0/UDP %s;branch=z9hG4bK%d-%d", to_string(own_), own_.port, ++serial_);
}

} // namespace pvx::test
