/*
 * Plays the scripted peer's side of one call, working from the call's INVITE and the peer's record
 * of received messages. Status queries search that record afresh each time, so their results
 * change as the phone answers. Requests inside the call take their tags and addresses from the
 * INVITE and its answers, go out through the peer, and come back as a peer_request that later
 * finds its own answers by transaction.
 */
#include "common/format.h"
#include "tests/scenario/dolcan/support/scripted_peer.h"

#include <algorithm>
#include <stdexcept>

namespace pvx::test {

std::vector<sip_text> peer_request::answers() const
{
    std::vector<sip_text> found;
    std::ranges::copy_if(peer->received(), std::back_inserter(found), [&](const sip_text& other) {
        return other.status() != 0 && message.same_transaction(other);
    });
    return found;
}

std::vector<int> peer_request::statuses() const
{
    std::vector<int> found;
    for (const sip_text& answer : answers())
        found.push_back(answer.status());
    return found;
}

// The first final answer counts, so 100, 180, 200 gives 200. Zero means that only provisional
// answers, or none, have come.
int peer_request::final_status() const
{
    for (int status : statuses()) {
        if (status >= 200)
            return status;
    }
    return 0;
}

// Unlike final_status(), this throws when there is no final answer yet.
sip_text peer_request::final_answer() const
{
    for (const sip_text& answer : answers()) {
        if (answer.status() >= 200)
            return answer;
    }
    throw std::runtime_error(
        format("the phone has not answered %s\n%s", message.start_line(), peer->traffic()));
}

// The caller's tag is in From, the callee's in To. For a call to the phone, the final answer
// outranks provisional ones; with no answer at all the tag is empty.
std::string peer_call::phone_tag() const
{
    if (state_->from_phone)
        return invite().from_tag();
    if (const sip_text* answer = peer_->final_answer_to(invite()))
        return answer->to_tag();
    const std::vector<sip_text> early = answers();
    return early.empty() ? "" : early.back().to_tag();
}

std::string peer_call::peer_tag() const
{
    if (!state_->from_phone)
        return invite().from_tag();
    const sip_text* answer = peer_->final_answer_to(invite());
    return answer ? answer->to_tag() : "peer-" + invite().from_tag();
}

// A phone that receives this compares to-tag with its own tag, whichever side placed the call.
std::string peer_call::replaces() const
{
    return format("%s;to-tag=%s;from-tag=%s", call_id(), phone_tag(), peer_tag());
}

void peer_call::respond(int status, const sip_extras& extras)
{
    peer_->respond(invite(), status, extras);
}

int peer_call::final_status() const
{
    const sip_text* answer = peer_->final_answer_to(invite());
    return answer ? answer->status() : 0;
}

peer_request peer_call::cancel(const sip_extras& extras)
{
    // A CANCEL must repeat the INVITE's Via, Request-URI and CSeq number to match it: "1 INVITE"
    // is cancelled by "1 CANCEL".
    std::vector<std::string> headers{format("CSeq: %d CANCEL", invite().cseq())};
    for (std::string_view name : {"Via", "From", "To", "Call-ID", "Max-Forwards"})
        headers.push_back(format("%s: %s", name, invite().header(name)));
    peer_request sent{peer_,
                      {compose(format("CANCEL %s SIP/2.0", invite().uri()), headers, extras)}};
    peer_->send(sent.message.text);
    return sent;
}

peer_request peer_call::request(std::string_view method, const sip_extras& extras)
{
    const bool from_phone = state_->from_phone;
    // The INVITE's To has no tag yet, so the callee's is appended; From already carries the
    // caller's. Below, the two swap places when the phone was the caller, since the peer now
    // sends.
    const std::string callee =
        format("%s;tag=%s", invite().header("To"), from_phone ? peer_tag() : phone_tag());
    const std::string caller = invite().header("From");
    const std::string target = from_phone ? uri_of(invite().header("Contact")) : invite().uri();

    peer_request sent{peer_,
                      {compose(format("%s %s SIP/2.0", method, target),
                               {peer_->new_via(), "From: " + (from_phone ? callee : caller),
                                "To: " + (from_phone ? caller : callee), "Call-ID: " + call_id(),
                                format("CSeq: %d %s", ++state_->cseq, method), "Max-Forwards: 70",
                                peer_->contact()},
                               extras)}};
    peer_->send(sent.message.text);
    return sent;
}

peer_request peer_call::refer(std::string_view target)
{
    return request("REFER", {{format("Refer-To: %s", target)}});
}

peer_request peer_call::notify(int sipfrag_status)
{
    // A status of 180 keeps the subscription active, while 200 or 486 ends it.
    const std::string_view progress = sipfrag_status < 200 ? "active" : "terminated";
    return request("NOTIFY", {{"Event: refer", format("Subscription-State: %s", progress)},
                              format("SIP/2.0 %d Scripted\r\n", sipfrag_status),
                              "message/sipfrag"});
}

std::vector<sip_text> peer_call::requests(std::string_view method) const
{
    return peer_->requests(method, call_id());
}

bool peer_call::has(std::string_view method) const
{
    return peer_->has(method, call_id());
}

sip_text peer_call::take(std::string_view method)
{
    return peer_->take(method, call_id());
}

bool peer_call::ended() const
{
    // A 200 alone does not end a call; a refusal or a recorded hang-up does.
    return final_status() >= 300 || peer_->hung_up_.contains(call_id());
}

} // namespace pvx::test
