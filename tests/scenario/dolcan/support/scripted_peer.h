// The far side of the phone's SIP socket: registrar, proxy and every other party in one. Whatever
// sends a message also runs the phone until it is at rest, so the outcome can be read at once. What
// expects a message that has not come throws, with the traffic so far in its text.
#pragma once

#include "tests/support/sip_text.h"
#include "tests/support/stepped_clock.h"

#include <list>
#include <map>
#include <set>

namespace pvx::test {

class scripted_peer;

/// A request of the peer's, and what the phone has answered so far.
struct peer_request {
    std::vector<sip_text> answers() const; // repeated ones included
    std::vector<int> statuses() const;
    int final_status() const; // 0 while there is none
    sip_text final_answer() const;

    scripted_peer* peer;
    sip_text message;
};

/// One call as the peer sees it, whichever side placed it. Copies stand for the same call.
class peer_call {
public:
    struct state {
        bool from_phone;
        sip_text invite; // the latest one outside the dialog
        ipv4_endpoint rtp;
        int cseq = 1;
        bool taken = false;
    };

    peer_call(scripted_peer& peer, state& shared) : peer_(&peer), state_(&shared) {}

    const sip_text& invite() const { return state_->invite; }
    std::string call_id() const { return invite().call_id(); }
    std::string phone_tag() const;
    std::string peer_tag() const;

    /// The Replaces value that names this call to the phone.
    std::string replaces() const;

    /// Each call has a port of its own, by which its channel can be told at the gateway.
    const ipv4_endpoint& rtp() const { return state_->rtp; }
    std::string sdp() const { return audio_sdp(rtp()); }

    // Answering a call of the phone's.
    void respond(int status, const sip_extras& extras = {});
    void ring() { respond(180); }
    void progress() { respond(183, {.body = sdp()}); }
    void answer() { respond(200, {.body = sdp()}); }

    // Following a call to the phone.
    std::vector<sip_text> answers() const { return peer_request{peer_, invite()}.answers(); }
    std::vector<int> statuses() const { return peer_request{peer_, invite()}.statuses(); }
    sip_text final_answer() const { return peer_request{peer_, invite()}.final_answer(); }
    peer_request cancel(const sip_extras& extras = {});

    /// Of the first INVITE, whoever answered it; 0 while there is none.
    int final_status() const;

    // Requests inside the dialog.
    peer_request request(std::string_view method, const sip_extras& extras = {});
    peer_request bye() { return request("BYE"); }
    peer_request reinvite(const std::string& offer) { return request("INVITE", {.body = offer}); }
    peer_request hold() { return reinvite(audio_sdp({ipv4_any, rtp().port})); }
    peer_request resume() { return reinvite(sdp()); }
    peer_request refer(std::string_view target);

    /// Reports how a transfer that the phone asked for is going.
    peer_request notify(int sipfrag_status);

    /// As the peer's own, for this call only.
    std::vector<sip_text> requests(std::string_view method) const;
    bool has(std::string_view method) const;
    sip_text take(std::string_view method);

    /// Refused, cancelled, or ended by a BYE from either side.
    bool ended() const;

private:
    scripted_peer* peer_;
    state* state_;
};

class scripted_peer {
public:
    /// Listens on loopback; port 0 is any free one.
    explicit scripted_peer(stepped_clock& clock, std::uint16_t port = 0);

    /// "127.0.0.1:port"
    std::string address() const { return to_string(own_); }
    std::uint16_t port() const { return own_.port; }

    /// Reads what has arrived and gives the automatic answers. Never waits.
    void serve();

    // What the phone has sent. An INVITE inside a dialog goes by the name "re-INVITE".

    const std::vector<sip_text>& received() const { return received_; }

    /// Every request of the method so far, repeated ones included.
    std::vector<sip_text> requests(std::string_view method, std::string_view call_id = {}) const;

    /// The oldest request of the method that has not been taken; repeats do not count.
    sip_text take(std::string_view method, std::string_view call_id = {});
    bool has(std::string_view method, std::string_view call_id = {}) const;

    /// Counts every request so far as taken.
    void take_all() { untaken_.clear(); }

    /// The oldest call of the phone's that has not been taken.
    peer_call take_call();

    /// Every call so far, in both directions.
    std::vector<peer_call> calls();

    // What the peer sends.

    /// Above 100 the answer has a To tag, and the answer to an INVITE has a Contact.
    void respond(const sip_text& request, int status, const sip_extras& extras = {});

    /// A call from "Bob" <sip:200@...>. Without a body in the extras it offers the call's sdp().
    peer_call invite(std::string_view user = "101", sip_extras extras = {});
    peer_call invite_without_offer(std::string_view user = "101", const sip_extras& extras = {});

    /// Any request outside a dialog, from the same party.
    peer_request request(std::string_view method, std::string_view user = "101",
                         const sip_extras& extras = {});

    /// Acknowledges a final answer, for tests that have switched `acknowledges` off.
    void ack(const sip_text& answer, const sip_extras& extras = {});

    void send(std::string_view datagram);

    /// Goes back to its usual ways, and refuses, cancels or hangs up each call that is still alive.
    void end_calls();

    /// Requests of these methods are answered at once with this status, and can still be taken. A
    /// re-INVITE's 200 has the call's sdp(); a CANCEL's 200 is followed by the INVITE's 487.
    std::map<std::string, int, std::less<>> automatic = usual_answers();

    bool acknowledges = true; // every final answer to an INVITE of the peer's
    ipv4_endpoint phone;      // set when the phone starts

    /// Called with each message of the phone's before anything else; false loses it.
    std::function<bool(const sip_text&)> filter;

    /// The start lines of all messages so far.
    std::string traffic() const { return traffic_; }

private:
    friend class peer_call;

    static std::map<std::string, int, std::less<>> usual_answers();

    void transmit(const std::string& text);
    void on_request(const sip_text& request);
    void answer_automatically(const sip_text& request);
    peer_call::state* find_call(std::string_view call_id);
    peer_call::state& add_call(bool from_phone, sip_text invite);
    std::string answer_text(const sip_text& request, int status, const sip_extras& extras) const;
    std::string request_text(std::string_view method, std::string_view user,
                             const sip_extras& extras);
    std::string ack_text(const sip_text& answer, const sip_extras& extras);
    std::string new_via();
    std::string contact() const;
    const sip_text* final_answer_to(const sip_text& request) const;

    stepped_clock& clock_;
    unique_fd socket_;
    ipv4_endpoint own_;
    bytes buffer_ = bytes(0xFFFF);
    std::vector<sip_text> received_;
    std::vector<sip_text> untaken_;
    std::set<std::string> seen_requests_;
    std::map<std::string, sip_text> final_answers_; // of both sides, by transaction
    std::set<std::string> hung_up_;                 // Call-IDs
    std::list<peer_call::state> calls_;
    std::string traffic_;
    int serial_ = 0;
};

} // namespace pvx::test
