// Registrar and far end in one, on the real clock and as fast as the phone can follow. It keeps no
// history, so it can place calls by the thousand.
#pragma once

#include "tests/support/sip_text.h"
#include "tests/system/support/wait.h"

namespace pvx::test {

/// What expects a message that does not come throws.
class sip_driver {
public:
    sip_driver(std::uint16_t own_port, std::uint16_t phone_port);

    /// Sends a request outside a dialog.
    sip_text request(std::string_view method, std::string_view user, const sip_extras& extras = {});
    sip_text invite(std::string_view user) { return request("INVITE", user, {.body = sdp()}); }
    sip_text cancel(const sip_text& invite);

    /// Sends a request in the dialog of an INVITE of ours, named by the latest answer in it.
    sip_text request_in(const sip_text& answer, std::string_view method,
                        const sip_extras& extras = {});

    /// Sends BYE in the dialog of an INVITE of the phone's.
    sip_text hang_up(const sip_text& invite);

    void respond(const sip_text& request, int status, const sip_extras& extras = {});

    /// Waits for an answer of at least this status, and repeats the request while there is none at
    /// all. A final answer to an INVITE is acknowledged.
    sip_text await_answer(const sip_text& request, int least_status = 200);

    /// Waits for a request. Any other than INVITE gets 200, whether it is awaited or not.
    sip_text await_request(std::string_view method);

    /// An offer or answer whose voice goes to a port on loopback where nobody listens.
    static std::string sdp() { return audio_sdp({ipv4_loopback, 9}); }

    // When the latest message was sent, and when the latest one was received.
    instant last_departure() const { return last_departure_; }
    instant last_arrival() const { return last_arrival_; }

private:
    sip_text send(std::string text);
    sip_text send_request(std::string_view method, std::string_view uri, const std::string& via,
                          const sip_text& like, int cseq, const sip_extras& extras);
    std::optional<sip_text> receive(instant deadline);
    std::string new_via();

    ipv4_endpoint own_;
    ipv4_endpoint phone_;
    unique_fd socket_;
    bytes buffer_ = bytes(0xFFFF);
    int serial_ = 0;
    instant last_departure_;
    instant last_arrival_;
};

} // namespace pvx::test
