/*
 * Plays the far side of SIP over one loopback UDP socket: it logs what the phone sends, answers it
 * by rules a test may change, and sends requests of its own. What arrives comes in through
 * serve(), which files requests as calls and untaken messages and acknowledges answers to INVITEs.
 * What leaves passes through transmit(), so both directions feed the same record of final answers
 * and of Call-IDs that have seen a BYE. The replies made inside serve() use transmit() alone,
 * while whatever a test sends goes through send(), which then settles the clock.
 */
#include "tests/scenario/dolcan/support/scripted_peer.h"

#include "common/format.h"

#include <algorithm>
#include <stdexcept>

namespace pvx::test {
namespace {

constexpr std::uint16_t first_rtp_port = 4000;

// The To tag tells the two kinds apart: the first INVITE of a call has none yet, while one inside
// a dialog carries the tag from the earlier answer.
std::string kind_of(const sip_text& request)
{
    const std::string method = request.method();
    return method == "INVITE" && !request.to_tag().empty() ? "re-INVITE" : method;
}

auto is_request(std::string_view method, std::string_view call_id)
{
    // The capture copies the views and not their characters, so the predicate must not outlive the
    // strings behind them. An empty Call-ID matches every call.
    return [=](const sip_text& message) {
        return kind_of(message) == method && (call_id.empty() || message.call_id() == call_id);
    };
}

// An answer repeats these fields of its request, so both give the same key, and so does a
// retransmission. CSeq includes the method, which keeps a CANCEL apart from the INVITE whose
// branch it shares.
std::string transaction_of(const sip_text& message)
{
    return format("%s %s %s", message.call_id(), message.branch(), message.header("CSeq"));
}

} // namespace

scripted_peer::scripted_peer(stepped_clock& clock, std::uint16_t port)
    : clock_(clock), socket_(open_socket(AF_INET, SOCK_DGRAM))
{
    if (!bind_socket(socket_.get(), ipv4_endpoint{ipv4_loopback, port}))
        throw std::runtime_error(format("the peer cannot bind its socket: %m"));
    // With port 0 the system picks the port at the bind, so the real one has to be read back from
    // the socket.
    own_ = *local_address(socket_.get())->ipv4();
}

std::map<std::string, int, std::less<>> scripted_peer::usual_answers()
{
    // A plain INVITE is left out on purpose of the table's rule: a new call of the phone's stays
    // unanswered until the test answers it.
    return {{"REGISTER", 200}, {"SUBSCRIBE", 200}, {"OPTIONS", 200},
            {"MESSAGE", 200},  {"NOTIFY", 200},    {"INFO", 200},
            {"BYE", 200},      {"CANCEL", 200},    {"re-INVITE", 200}};
}

void scripted_peer::serve()
{
    while (const auto datagram = receive_from(socket_.get(), buffer_)) {
        // The text is copied out of buffer_, which the next datagram overwrites.
        const sip_text message{std::string(as_text(*datagram)), clock_.elapsed()};
        // A message dropped here leaves no trace, neither in received_ nor in the traffic log.
        if (filter && !filter(message))
            continue;
        received_.push_back(message);
        if (message.cseq_method().empty())
            continue; // a keepalive
        traffic_ += format("%8d ms  phone: %s\n", message.time.count(), message.start_line());

        // Status 0 means a request. A provisional answer takes neither branch and is only
        // recorded.
        if (message.status() == 0) {
            on_request(message);
        } else if (message.status() >= 200) {
            // emplace keeps the first final answer of a transaction. The ACK does not depend on
            // it, so a repeated answer is acknowledged again.
            final_answers_.emplace(transaction_of(message), message);
            if (acknowledges && message.cseq_method() == "INVITE")
                transmit(ack_text(message, {}));
        }
    }
}

void scripted_peer::on_request(const sip_text& request)
{
    // Only the first copy of a request is filed, so a retransmission neither shows up as untaken
    // nor opens a second call. It is still answered below, as the first answer may have been lost.
    if (seen_requests_.insert(transaction_of(request)).second) {
        untaken_.push_back(request);
        if (kind_of(request) == "INVITE") {
            // A new INVITE with a known Call-ID, such as the one that follows a 407, replaces the
            // stored one. Later answers through the call then go to the newest transaction.
            if (peer_call::state* known = find_call(request.call_id()))
                known->invite = request;
            else
                add_call(true, request);
        }
    }
    if (request.method() == "BYE")
        hung_up_.insert(request.call_id());
    answer_automatically(request);
}

void scripted_peer::answer_automatically(const sip_text& request)
{
    // The rule is looked up by kind, so a test can change the answer to re-INVITEs without
    // touching new calls.
    const auto rule = automatic.find(kind_of(request));
    if (rule == automatic.end())
        return;
    const int status = rule->second;
    const peer_call::state* known = find_call(request.call_id());

    sip_extras extras;
    if (request.method() == "INVITE" && status == 200 && known)
        extras.body = audio_sdp(known->rtp);
    transmit(answer_text(request, status, extras));
    // After the 200 to the CANCEL, the INVITE itself still needs a final answer. The check leaves
    // out the 487 if one has been given, for instance when the CANCEL is repeated.
    if (request.method() == "CANCEL" && status == 200 && known && !final_answer_to(known->invite))
        transmit(answer_text(known->invite, 487, {}));
}

peer_call::state* scripted_peer::find_call(std::string_view call_id)
{
    const auto found = std::ranges::find_if(
        calls_, [&](const peer_call::state& known) { return known.invite.call_id() == call_id; });
    return found == calls_.end() ? nullptr : &*found;
}

// The reference stays good while more calls are added, because calls_ is a list. Each peer_call
// relies on that, as it holds a pointer to its state.
peer_call::state& scripted_peer::add_call(bool from_phone, sip_text invite)
{
    // Ports go up in twos from 4000, so the third call gets 4004. The remainder keeps the highest
    // at 4000 + 2 * 19999 = 43998, within 16 bits; after 20000 calls the ports repeat.
    const auto port = static_cast<std::uint16_t>(first_rtp_port + 2 * (calls_.size() % 20000));
    return calls_.emplace_back(
        peer_call::state{from_phone, std::move(invite), {peer_media_address, port}});
}

const sip_text* scripted_peer::final_answer_to(const sip_text& request) const
{
    const auto found = final_answers_.find(transaction_of(request));
    return found == final_answers_.end() ? nullptr : &found->second;
}

std::vector<sip_text> scripted_peer::requests(std::string_view method,
                                              std::string_view call_id) const
{
    std::vector<sip_text> found;
    std::ranges::copy_if(received_, std::back_inserter(found), is_request(method, call_id));
    return found;
}

bool scripted_peer::has(std::string_view method, std::string_view call_id) const
{
    // This looks only at untaken_, so a request that was taken, or swept away by take_all(), no
    // longer counts, though requests() still finds it.
    return std::ranges::any_of(untaken_, is_request(method, call_id));
}

sip_text scripted_peer::take(std::string_view method, std::string_view call_id)
{
    const auto found = std::ranges::find_if(untaken_, is_request(method, call_id));
    if (found == untaken_.end())
        throw std::runtime_error(format("the phone has sent no new %s\n%s", method, traffic_));
    sip_text request = std::move(*found);
    untaken_.erase(found);
    return request;
}

peer_call scripted_peer::take_call()
{
    const auto found = std::ranges::find_if(
        calls_, [](const peer_call::state& known) { return known.from_phone && !known.taken; });
    if (found == calls_.end())
        throw std::runtime_error("the phone has placed no new call\n" + traffic_);
    // Taking the call also takes its oldest INVITE, so that a later has("INVITE") speaks of a
    // further one. The check comes first because take() throws if the test has already taken it.
    found->taken = true;
    if (const std::string call_id = found->invite.call_id(); has("INVITE", call_id))
        take("INVITE", call_id);
    return {*this, *found};
}

std::vector<peer_call> scripted_peer::calls()
{
    std::vector<peer_call> all;
    for (peer_call::state& known : calls_)
        all.emplace_back(*this, known);
    return all;
}

void scripted_peer::transmit(const std::string& text)
{
    const sip_text message{text, clock_.elapsed()};
    traffic_ += format("%8d ms   peer: %s\n", message.time.count(), message.start_line());
    // As with answers from the phone, the first final answer of a transaction is the one that is
    // kept.
    if (message.status() >= 200)
        final_answers_.emplace(transaction_of(message), message);
    // The call counts as hung up once the BYE is sent, whether or not the phone answers it.
    if (message.method() == "BYE")
        hung_up_.insert(message.call_id());
    send_to(socket_.get(), as_bytes(text), phone);
}

void scripted_peer::send(std::string_view datagram)
{
    transmit(std::string(datagram));
    clock_.settle();
}

std::string scripted_peer::new_via()
{
    return format("Via: SIP/2.0/UDP %s;branch=z9hG4bKpeer%d", address(), ++serial_);
}

std::string scripted_peer::contact() const
{
    return format("Contact: <sip:peer@%s>", address());
}

std::string scripted_peer::answer_text(const sip_text& request, int status,
                                       const sip_extras& extras) const
{
    std::vector<std::string> headers;
    // Every value of a header is copied in its order, since there may be several Via and
    // Record-Route lines and their order matters for routing.
    for (std::string_view name : {"Via", "Record-Route", "From", "Call-ID", "CSeq"}) {
        for (const std::string& value : request.headers(name))
            headers.push_back(format("%s: %s", name, value));
    }
    // The tag is derived from the caller's, so a 180 and the 200 after it carry the same one and
    // belong to one dialog: a From tag of "a1" gives "peer-a1". A request inside a dialog already
    // has a To tag, which is kept.
    const bool adds_tag = status > 100 && request.to_tag().empty();
    headers.push_back("To: " + request.header("To") +
                      (adds_tag ? ";tag=peer-" + request.from_tag() : ""));
    // A redirect gets no Contact here; its test passes the new target in the extras.
    if (request.method() == "INVITE" && status > 100 && status < 300)
        headers.push_back(contact());
    return compose(format("SIP/2.0 %d Scripted", status), headers, extras);
}

std::string scripted_peer::request_text(std::string_view method, std::string_view user,
                                        const sip_extras& extras)
{
    const std::string target =
        format("sip:%s%s%s", user, user.empty() ? "" : "@", to_string(phone));
    // new_via() draws from the same counter, so the very first request has the tag bob1, the
    // Call-ID call1 and the branch number 2.
    const int id = ++serial_;
    return compose(format("%s %s SIP/2.0", method, target),
                   {new_via(), format("From: \"Bob\" <sip:200@%s>;tag=bob%d", address(), id),
                    format("To: <%s>", target), format("Call-ID: call%d@%d", id, port()),
                    format("CSeq: 1 %s", method), "Max-Forwards: 70", contact()},
                   extras);
}

std::string scripted_peer::ack_text(const sip_text& answer, const sip_extras& extras)
{
    // The ACK of a 2xx is a transaction of its own and needs a new branch. For any other final
    // answer it belongs to the INVITE's transaction and must reuse that Via, or the phone could
    // not match it.
    return compose(format("ACK sip:%s SIP/2.0", to_string(phone)),
                   {answer.status() < 300 ? new_via() : "Via: " + answer.header("Via"),
                    "From: " + answer.header("From"), "To: " + answer.header("To"),
                    "Call-ID: " + answer.call_id(), format("CSeq: %d ACK", answer.cseq()),
                    "Max-Forwards: 70"},
                   extras);
}

void scripted_peer::respond(const sip_text& request, int status, const sip_extras& extras)
{
    send(answer_text(request, status, extras));
}

void scripted_peer::ack(const sip_text& answer, const sip_extras& extras)
{
    send(ack_text(answer, extras));
}

peer_request scripted_peer::request(std::string_view method, std::string_view user,
                                    const sip_extras& extras)
{
    peer_request sent{this, {request_text(method, user, extras), clock_.elapsed()}};
    send(sent.message.text);
    return sent;
}

peer_call scripted_peer::invite(std::string_view user, sip_extras extras)
{
    // The call is added before its INVITE exists because the offer needs the call's RTP port. The
    // INVITE is stored before it is sent, so the call can already be found by its Call-ID when the
    // phone reacts.
    peer_call::state& added = add_call(false, {});
    if (extras.body.empty())
        extras.body = audio_sdp(added.rtp);
    added.invite = {request_text("INVITE", user, extras), clock_.elapsed()};
    send(added.invite.text);
    return {*this, added};
}

peer_call scripted_peer::invite_without_offer(std::string_view user, const sip_extras& extras)
{
    // No body is filled in, so the offer is left to the phone. The automatic ACK has no body
    // either; a test that wants to answer the offer switches `acknowledges` off and uses ack().
    peer_call::state& added =
        add_call(false, {request_text("INVITE", user, extras), clock_.elapsed()});
    send(added.invite.text);
    return {*this, added};
}

void scripted_peer::end_calls()
{
    // The usual rules come back before any call is touched, so that what the phone sends in reply
    // is neither filtered out nor left unanswered.
    automatic = usual_answers();
    acknowledges = true;
    filter = nullptr;
    for (peer_call::state& known : calls_) {
        peer_call alive(*this, known);
        if (!alive.ended() && alive.final_status() == 0) {
            // Only the calling side can cancel, so a pending call from the phone is refused
            // instead.
            if (known.from_phone)
                alive.respond(480);
            else
                alive.cancel();
        }
        // The status is read afresh, because the phone may have answered in spite of the CANCEL.
        // Such a call is up and needs a BYE.
        if (!alive.ended() && alive.final_status() != 0)
            alive.bye();
    }
}

} // namespace pvx::test
