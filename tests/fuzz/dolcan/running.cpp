// The doors into a running dolcan: SIP, SDP, the gateway's replies and the commands of the UI.
#include "common/format.h"
#include "common/text.h"
#include "tests/fuzz/door.h"
#include "tests/fuzz/script.h"
#include "tests/scenario/dolcan/support/rig.h"
#include "tests/support/scripted_name_server.h"

namespace pvx::test {
namespace {

const option_table dolcan_options{
    {'1', {"--mode", "1"}},
    {'2', {"--mode", "2"}},
    {'3', {"--mode", "3"}},
    {'4', {"--mode", "4"}},
    {'5', {"--mode", "5"}},
    {'a', {"--alias-codec", "--ptime", "30"}},
    {'b', {"--backup_svr", "--syscfg"}},
    {'c', {"--ignore_contact", "-r", "1"}},
    {'d', {"--dispatch"}},
    {'e', {"--early-media", "--vrb"}},
    {'f', {"-f", "300", "-t", "2"}},
    {'g', {"--login-logout"}},
    {'i', {"--obddtmf", "2"}},
    {'j', {"--obddtmf", "3"}},
    {'k', {"--pkey", "--obddtmf", "1"}},
    {'l', {"--link-test", "--update-systime"}},
    {'m', {"--mul-num", "--u2", "102"}},
    {'n', {"--newui"}},
    {'o', {"--oldui"}},
    {'p', {"--p2p"}},
    {'r', {"--pmode", "1", "--reg-mode", "1", "--exp-mode", "1"}},
    {'s', {"--mul-svr", "--syscfg"}},
    {'t', {"--t38"}},
    {'u', {"--pending-lbc"}},
    {'v', {"--vos-crypt"}},
    {'w', {"--mwi", "1"}},
    {'x', {"--spam"}},
};

class stage : public dolcan_rig {
public:
    /// Starts the phone, plays the input, and sees that nothing is left of it.
    void play(std::string_view input, const std::function<void(std::string_view)>& deliver)
    {
        add_account(0, "101", peer);
        add_account(1, "102", peer);
        start(script_options(input, dolcan_options));
        // Names in descriptions are asked of a stand-in, which answers when the script says.
        app().resolver.name_servers = {names_.address()};
        clock.neighbours = [this, served = clock.neighbours] {
            served();
            names_.serve();
        };
        script_play(input, cues_, deliver);
        end_everything();
    }

    /// The newest call that the peer knows of.
    std::optional<peer_call> call()
    {
        const std::vector<peer_call> all = peer.calls();
        return all.empty() ? std::nullopt : std::optional(all.back());
    }

    /// The newest request of the phone's that can be answered.
    sip_text last_request() const
    {
        const auto& all = peer.received();
        const auto found = std::find_if(all.rbegin(), all.rend(), [](const sip_text& message) {
            return message.status() == 0 && !message.cseq_method().empty() &&
                   message.method() != "ACK";
        });
        return found == all.rend() ? sip_text{} : *found;
    }

private:
    template <class Act>
    std::function<void()> on_call(Act act)
    {
        return [this, act] {
            if (auto newest = call())
                std::invoke(act, *newest);
        };
    }

    std::function<void()> command(std::string text)
    {
        return [this, text] { ui.send(text); };
    }

    /// The peer cannot end a call that it does not know; then the user does. One that is held or
    /// waiting stays for as long as the user leaves it there.
    void end_everything()
    {
        constexpr int max_rounds = 8;
        std::vector<std::string> left = wind_down();
        for (int round = 0; !left.empty() && line().pending_calls.empty(); ++round) {
            require(round < max_rounds, "left over: " + left.front() + '\n' + peer.traffic());
            ui.lift();
            ui.hang_up();
            left = wind_down();
        }
    }

    const cue_table cues_{
        // The user.
        {'l', command("hd")},
        {'u', command("hu")},
        {'d', command("200")},
        {'k', command("5")},
        {'f', command("hf")},
        {'h', command(":hold")},
        {'t', command(":transfer")},
        {'c', command(":conf")},
        {'x', command("ced")},
        {'m', command("MSG 200\nhello")},
        {'o', command(":logout")},
        // The peer.
        {'I', [this] { peer.invite(); }},
        {'R', on_call(&peer_call::ring)},
        {'P', on_call(&peer_call::progress)},
        {'A', on_call(&peer_call::answer)},
        {'H', on_call(&peer_call::hold)},
        {'U', on_call(&peer_call::resume)},
        {'C', on_call([](peer_call& c) { c.cancel(); })},
        {'B', on_call(&peer_call::bye)},
        {'T', on_call([this](peer_call& c) { c.refer("<sip:300@" + peer.address() + '>'); })},
        {'N', on_call([](peer_call& c) { c.notify(200); })},
        {'Q', [this] { peer.automatic.clear(); }},
        {'K', [this] { peer.acknowledges = false; }},
        // The name server.
        {'D', [this] { names_.release(); }},
        {'Z', [this] { names_.way = scripted_name_server::manner::nxdomain; }},
        // The gateway, and time.
        {'G', [this] { gateway.vanish(), gateway.come_back(), clock.advance(2s); }},
        {'.', [this] { clock.advance(1s); }},
        {':', [this] { clock.advance(33s); }},
    };

    scripted_name_server names_;
};

/// The headers of the message that an answer to it repeats.
std::string headers_to_answer(const sip_text& request)
{
    return format("Via: %s\r\nFrom: %s\r\nTo: %s%s\r\nCall-ID: %s\r\nCSeq: %s",
                  request.header("Via"), request.header("From"), request.header("To"),
                  request.to_tag().empty() ? ";tag=peer-" + request.from_tag() : "",
                  request.call_id(), request.header("CSeq"));
}

/// Puts in what no search could guess: addresses, and the names of dialogs and transactions.
/// Line feeds become the protocol's line ends.
std::string sip_datagram(stage& s, std::string_view piece, int serial)
{
    const std::optional<peer_call> call = s.call();
    const sip_text request = s.last_request();
    const std::string via =
        format("Via: SIP/2.0/UDP %s;branch=z9hG4bK%d", s.peer.address(), serial);
    const std::string call_id = call ? call->call_id() : "";
    const std::string ours = call ? call->phone_tag() : "";
    const std::string theirs = call ? call->peer_tag() : "";

    std::string text =
        fill_in(std::string(piece) + '\n',
                {{"\n", "\r\n"},
                 {"$LF", "\n"},
                 {"$PHONE", to_string(s.peer.phone)},
                 {"$PEER", s.peer.address()},
                 {"$VIA", via},
                 {"$CALLID", call_id},
                 {"$OURTAG", ours},
                 {"$THEIRTAG", theirs},
                 {"$BRANCH", call ? call->invite().branch() : ""},
                 {"$SDP", audio_sdp()},
                 {"$ANSWER", headers_to_answer(request)},
                 {"$INVITED", headers_to_answer(call ? call->invite() : request)},
                 {"$DIALOG",
                  format("%s\r\nFrom: <sip:200@a>;tag=%s\r\nTo: <sip:101@b>;tag=%s\r\nCall-ID: %s",
                         via, theirs, ours, call_id)}});

    const std::size_t head_end = std::min(text.find("\r\n\r\n"), text.size());
    const std::size_t body_size = text.size() - std::min(head_end + 4, text.size());
    return fill_in(text, {{"$LENGTH", std::to_string(body_size)}});
}

const door sip("sip", [](std::string_view input) {
    stage s;
    int serial = 0;
    s.play(input, [&](std::string_view piece) { s.peer.send(sip_datagram(s, piece, ++serial)); });
});

/// A piece is a letter for the message that carries the description, and the description.
const door sdp("sdp", [](std::string_view input) {
    stage s;
    s.play(input, [&](std::string_view piece) {
        const char carrier = piece.empty() ? 'i' : piece.front();
        const sip_extras extras{.body = std::string(piece.substr(!piece.empty()))};
        std::optional<peer_call> call = s.call();
        if (carrier == 'a')
            s.peer.respond(s.last_request(), 200, extras);
        else if (call && carrier == 'p')
            call->respond(183, extras);
        else if (call && carrier == 'r')
            call->request("INVITE", extras);
        else if (call && carrier == 'k' && call->final_status() != 0 && !call->answers().empty())
            s.peer.ack(call->answers().back(), extras);
        else if (carrier == 'n')
            s.peer.invite_without_offer();
        else
            s.peer.invite("101", extras);
    });
});

/// A piece is the number of right replies that come first, and the payload of a wrong one.
const door gateway("gateway", [](std::string_view input) {
    stage s;
    std::map<std::size_t, bytes> replies; // by the number of the request
    s.clock.neighbours = [&, others = s.clock.neighbours] {
        if (auto reply = replies.extract(s.gateway.requests.size()))
            s.gateway.next_reply = std::move(reply.mapped());
        others();
    };
    s.play(input, [&](std::string_view piece) {
        byte_reader in(as_bytes(piece));
        const std::size_t number = s.gateway.requests.size() + in.u8() % 16;
        replies[number] = to_bytes(in.rest());
    });
});

const door commands("commands", [](std::string_view input) {
    stage s;
    s.play(input, [&](std::string_view piece) { s.ui.send_datagram(piece); });
});

} // namespace
} // namespace pvx::test
