// Seeded random walks through user commands, peer requests and answers (late, lost, doubled and
// refused), gateway trouble and time, in every mode and dialect.
//
// PVX_WALKS=N lengthens the batch to N walks for each mode and dialect. PVX_WALK_SEED=S replays one
// walk. Each step is also written to standard error among the phone's log, in case of a crash.
#include "common/console.h"
#include "model/lookup.h"
#include "sip/line_sdp.h"
#include "tests/scenario/dolcan/support/call_checks.h"

#include <random>

namespace pvx::test {
namespace {

constexpr int mode_count = 6;
constexpr const char* dialects[] = {"--retrieve-disable", "--oldui",
                                    "--newui"}; // the first is inert
// Six modes times three dialects make 18 kinds, and a seed's remainder by 18 settles both.
constexpr int kinds_of_phone = mode_count * std::size(dialects);
constexpr int steps_per_walk = 200;
constexpr int usual_walks = 2;
constexpr auto longest_block = 30s; // a step may meet several of the gateway's time-outs
// An INVITE or an answer with this header asks the phone to send keys as messages, which
// check_line() compares with what the UI was last told.
constexpr const char* keys_as_info = "Accept: application/sdp, application/dtmf-relay";

// One object plays one walk. After each of 200 random steps the phone settles and its invariants
// are checked; at the end everything is cleared away and a new call has to work. A broken rule
// throws, and run() turns that into a report with the seed and the trace. All choices come from
// one generator, so adding, removing or reordering a draw changes what every seed replays.
class walk : dolcan_rig {
public:
    explicit walk(int seed) : seed_(seed), random_(seed) {}

    /// What went wrong and the steps that led there; empty when nothing did.
    std::string run()
    {
        try {
            set_up();
            for (int step = 0; step < steps_per_walk; ++step) {
                // The deadline is set anew for each step, and wait() moves it by the time it
                // passes on purpose. What remains is time that the phone has spent blocking.
                step_deadline_ = clock.elapsed() + longest_block;
                take_step();
                // The checks hold only once the phone has dealt with everything the step set off.
                clock.settle();
                require(clock.elapsed() < step_deadline_, "the loop has stood still");
                check_line();
            }
            finish();
            return {};
        } catch (const std::exception& fault) {
            return format("%s\nPVX_WALK_SEED=%d replays this:\n%s", fault.what(), seed_, trace_);
        }
    }

private:
    // The standard distributions differ between libraries, and a seed must not.
    std::size_t below(std::size_t limit) { return random_() % limit; }
    // Each call uses up a draw. Behind && or || it is drawn only if the condition before it lets
    // it, so swapping the two sides of such a condition changes the walk.
    bool one_in(std::size_t count) { return below(count) == 0; }

    template <class T>
    T pick(std::initializer_list<T> choices)
    {
        // A value listed more than once is chosen more often: in {1, 1, 2, 12}, a 1 comes up half
        // the time.
        return choices.begin()[below(choices.size())];
    }

    void note(const std::string& what)
    {
        const std::string entry =
            format("%8d ms  state %2d  %s\n", clock.elapsed().count(), line().state, what);
        print_error("walk %d: %s", seed_, entry);
        trace_ += entry;
    }

    void require(bool condition, std::string_view fault)
    {
        // Throwing ends the walk at its first fault, as later steps would only report its
        // consequences.
        if (!condition)
            throw std::runtime_error(format("%s, in state %d", fault, line().state));
    }

    void set_up()
    {
        // Seed 8, for example, gives mode 8 % 6 = 2 and dialect 8 / 6 % 3 = 1, which is --oldui.
        // Seed 26 gives the same pair with other steps.
        options chosen{"--mode", std::to_string(seed_ % mode_count),
                       dialects[seed_ / mode_count % std::size(dialects)]};
        for (const char* option :
             {"--dispatch", "--pending-lbc", "--vrb", "--t38", "--mul-num", "--p2p", "--obddtmf=2",
              "--user-type=2", "--auto-idle=3000", "--early-media"}) {
            if (one_in(4))
                chosen.push_back(option);
        }
        if (one_in(4))
            store["CALLEE_UNANSWER_EXP"] = "20";
        // This is settled once for the whole walk, because the checks of sessions and voice apply
        // only where the gateway never fails.
        gateway_fails_ = one_in(3);
        start(chosen);
        // True lets a message through. With to_lose_ at 2, the first message finds 2 and the
        // second finds 1, and both are dropped; the third finds 0 and passes, and the counter
        // stays there.
        peer.filter = [this](const sip_text&) { return to_lose_ == 0 || to_lose_-- == 0; };

        std::string description = "start";
        for (const std::string& option : chosen)
            description += ' ' + option;
        note(description);
    }

    // The steps.

    void take_step()
    {
        using enum line_state;
        // Out of 100, the user gets 40, new calls 6, requests in calls 16, answers 20, the network
        // 8 and the gateway 2; the rest is waiting, which also takes the gateway's 2 in walks
        // without gateway trouble. The extra draws favour answers while a call is being placed and
        // user actions while the line is at rest.
        const std::size_t roll = below(100);
        if (state_is({dialing, remote_ringing}) && one_in(3))
            peer_answers();
        else if (roll < 40 || (state_is({idle, dial, dial_error, ct_dial}) && one_in(3)))
            user_acts();
        else if (roll < 46)
            peer_calls();
        else if (roll < 62)
            peer_requests();
        else if (roll < 82)
            peer_answers();
        else if (roll < 90)
            network_misbehaves();
        else if (roll < 92 && gateway_fails_)
            gateway_misbehaves();
        else
            wait(pick<milliseconds>({100ms, 600ms, 2100ms, 2100ms, 2100ms, 11s, 33s, 185s}));
    }

    void wait(milliseconds time)
    {
        note(format("wait %d ms", time.count()));
        // Time that passes on purpose must not count as blocking.
        step_deadline_ += time;
        clock.advance(time);
    }

    void command(const char* text)
    {
        // A command may contain a line feed, as the MSG one does, and would otherwise break its
        // entry in the trace.
        note("user: " + blank_controls(text));
        ui.send(text);
    }

    /// Mostly what moves a call along, or the walk would seldom get far from the idle state.
    void user_acts()
    {
        using enum line_state;
        const line_state state = line().state;
        if (!one_in(3) && (state == dial || state == ct_dial))
            return command(pick({"200", "300#", "_400", "#1500"}));
        if (!one_in(3) && (state == idle || state == ringing || state == ct_failed))
            return command("hd");
        if (!one_in(3) &&
            (state == call_end || state == remote_busy || state == logout || state == hw_failed))
            return command(pick({"hu", "hu", "hf", ":login", "HW"}));
        if (one_in(5))
            return command(
                pick({":retrieve", ":retrieve2", "hf1", ":btransfer", "DND", "ced", "5", "",
                      "DISPATCH 1", "DISPATCH 2", "DISPATCH 3", "DISPATCH 4", "DISPATCH 5",
                      ":logout", ":login", "HWF", "HW", "MSG 200\nhi", "RPID x"}));
        command(pick(
            {"hd", "hu", "hu", "hf", "hf", ":hold", ":transfer", ":transfer", ":conf", "200"}));
    }

    /// One of the latest calls; usually one that is alive.
    std::optional<peer_call> some_call()
    {
        std::vector<peer_call> calls = peer.calls();
        // Only the latest six stay: of nine calls the first three go, and of four none does.
        calls.erase(calls.begin(), calls.end() - std::min<std::ptrdiff_t>(std::ssize(calls), 6));
        // One time in eight the ended calls stay in the choice, so that the phone also meets
        // requests for calls it has already dropped.
        if (!one_in(8))
            std::erase_if(calls, [](const peer_call& c) { return c.ended(); });
        return calls.empty() ? std::nullopt : std::optional(calls[below(calls.size())]);
    }

    std::optional<peer_call> peer_call_of(std::string_view call_id)
    {
        const std::vector<peer_call> calls = peer.calls();
        // The search runs from the newest call backwards, and finding none is an ordinary result
        // that callers must handle, except where a missing call is itself a fault.
        const auto found =
            std::ranges::find(calls.rbegin(), calls.rend(), call_id, &peer_call::call_id);
        return found == calls.rend() ? std::nullopt : std::optional(*found);
    }

    void peer_calls()
    {
        const auto replaced = one_in(4) ? some_call() : std::nullopt;
        const bool offers = !one_in(6);
        const bool asks_for_keys = one_in(4);
        // The trace names calls by their RTP port, here and in the entries for requests and
        // answers.
        note(format("peer: INVITE%s%s%s", offers ? "" : " without offer",
                    replaced ? format(" replacing call %d", replaced->rtp().port) : "",
                    asks_for_keys ? " asking for keys out of band" : ""));
        sip_extras extras;
        if (replaced)
            extras.headers = {"Replaces: " + replaced->replaces()};
        if (asks_for_keys)
            extras.headers.emplace_back(keys_as_info);
        // It is remembered so that network_misbehaves() can deliver the same message a second
        // time.
        last_sent_ =
            (offers ? peer.invite("101", extras) : peer.invite_without_offer("101", extras))
                .invite();
    }

    void peer_requests()
    {
        struct move {
            const char* name;
            peer_request (*make)(peer_call&);
        };
        static constexpr move bye{"BYE", [](peer_call& c) { return c.bye(); }};
        static constexpr move hold{"hold", [](peer_call& c) { return c.hold(); }};
        static constexpr move resume{"resume", [](peer_call& c) { return c.resume(); }};
        // Resume is listed three times against two for hold, so that calls do not pile up in the
        // held state.
        const move chosen = pick<move>({
            bye,
            bye,
            hold,
            hold,
            resume,
            resume,
            resume,
            {"CANCEL", [](peer_call& c) { return c.cancel(); }},
            {"empty re-INVITE", [](peer_call& c) { return c.request("INVITE"); }},
            {"broken re-INVITE", [](peer_call& c) { return c.reinvite("nonsense\r\n"); }},
            {"REFER", [](peer_call& c) { return c.refer("<sip:300@127.0.0.1:9>"); }},
            {"REFER to a number", [](peer_call& c) { return c.refer("300"); }},
            {"NOTIFY 200", [](peer_call& c) { return c.notify(200); }},
            {"NOTIFY 503", [](peer_call& c) { return c.notify(503); }},
            {"INFO",
             [](peer_call& c) {
                 // The text after the bare line feed is there to test that no line feed from a
                 // peer gets into a DTMF message; check_line() looks for one.
                 return c.request("INFO", {{}, "Signal=1\nD1\r\n", "application/dtmf-relay"});
             }},
        });
        // Until the peer has heard the phone's tag, a re-INVITE would be one more new call.
        if (auto call = some_call(); call && !call->phone_tag().empty()) {
            note(format("peer: %s in call %d", chosen.name, call->rtp().port));
            const peer_request sent = chosen.make(*call);
            last_sent_ = sent.message;
            // Only a BYE that was answered with 200 proves anything: one that was lost or rejected
            // may well leave the call standing.
            if (sent.message.method() == "BYE" && sent.final_status() == 200)
                require(!phone_has(*call), "a call has outlived its BYE");
        }
    }

    /// To one of the phone's latest requests, whether or not it has had its answer already.
    void peer_answers()
    {
        std::vector<sip_text> requests;
        // The newest requests come first, and four are enough: the walk wants answers that are
        // late, but not hopelessly old.
        for (auto m = peer.received().rbegin(); m != peer.received().rend() && requests.size() < 4;
             ++m) {
            const std::string method = m->method();
            if (method == "INVITE" || method == "REFER" || (method == "BYE" && one_in(4)))
                requests.push_back(*m);
        }
        if (requests.empty())
            return;
        // Index 0 is the newest request. It is taken at least two times in three, and otherwise
        // any of the collected ones may get a late or repeated answer.
        const sip_text request = requests[one_in(3) ? below(requests.size()) : 0];
        // One answer in four ignores what was asked, so a REFER may get a 486 or an INVITE a 481.
        // The others suit the request.
        const int status = one_in(4) ? pick({100, 302, 401, 404, 408, 481, 486, 488, 491, 503, 603})
                           : request.method() == "INVITE" ? pick({180, 183, 200, 200, 200})
                                                          : pick({200, 202});
        const auto call = peer_call_of(request.call_id());
        if (!call)
            return;

        sip_extras extras;
        std::string_view manner;
        if (status == 302) {
            extras.headers = {format("Contact: <sip:600@%s>", peer.address())};
        } else if (status == 401) {
            extras.headers = {R"(WWW-Authenticate: Digest realm="walk", nonce="1")"};
        } else if (request.method() == "INVITE" && (status == 183 || status == 200)) {
            manner =
                one_in(6) ? pick<std::string_view>({" on hold", " on hold", " without SDP"}) : "";
            if (manner != " without SDP")
                extras.body =
                    manner.empty() ? call->sdp() : audio_sdp({ipv4_any, call->rtp().port});
            if (one_in(4)) {
                extras.headers = {keys_as_info};
                manner = manner.empty() ? " asking for keys out of band" : manner;
            }
        }
        note(format("peer: %d%s to %s in call %d", status, manner, request.header("CSeq"),
                    call->rtp().port));
        peer.respond(request, status, extras);
    }

    void network_misbehaves()
    {
        // A roll of 1 with nothing sent in the last four seconds matches no special case and ends
        // in the last branch, which changes an automatic answer.
        if (const std::size_t roll = below(6); roll == 0) {
            to_lose_ = pick({1, 1, 2, 12});
            note(format("the phone's next %d messages are lost", to_lose_));
        } else if (roll == 1 && last_sent_ && clock.elapsed() - last_sent_->time < 4s) {
            note("doubled: " + last_sent_->header("CSeq"));
            peer.send(last_sent_->text);
        } else if (roll == 2) {
            peer.acknowledges = !one_in(4);
            note(peer.acknowledges ? "the peer acknowledges" : "the peer does not acknowledge");
        } else {
            const char* method =
                pick({"re-INVITE", "re-INVITE", "BYE", "CANCEL", "NOTIFY", "REGISTER"});
            const int status = pick({200, 200, 200, 200, 0, 0, 481, 488, 500});
            note(format("the peer answers each %s with %d", method, status));
            // Zero means that the peer stays silent for this method. Like any other choice here,
            // it lasts until a later roll replaces it or finish() restores it, which it does for
            // REGISTER.
            if (status == 0)
                peer.automatic.erase(method);
            else
                peer.automatic[method] = status;
        }
    }

    void gateway_misbehaves()
    {
        // Mending first keeps troubles from adding up: at most one is in force at a time, and
        // "works" leaves the gateway mended.
        mend_gateway();
        const std::string_view trouble =
            pick({"restarts", "vanishes", "stalls", "refuses", "works", "works"});
        note(format("the gateway %s", trouble));
        gateway.stalled = trouble == "stalls";
        if (trouble == "refuses")
            gateway.refused = {
                pick({scripted_gateway::open, scripted_gateway::set, scripted_gateway::enable})};
        if (trouble == "restarts" || trouble == "vanishes") {
            gateway.vanish();
            gateway_gone_ = true;
        }
        // A restart is a disappearance followed by an immediate return, while a gateway that
        // vanishes stays away until the next mending.
        if (trouble == "restarts")
            mend_gateway();
    }

    void mend_gateway()
    {
        gateway.stalled = false;
        gateway.refused.clear();
        // The exchange clears the flag while reading it, so come_back() follows each disappearance
        // exactly once.
        if (std::exchange(gateway_gone_, false))
            gateway.come_back();
    }

    // What must hold after every step.

    bool state_is(std::initializer_list<line_state> states)
    {
        return std::ranges::count(states, line().state) != 0;
    }

    bool phone_has(const peer_call& sought)
    {
        return std::ranges::any_of(dolcan::phone_calls(phone()), [&](const dolcan::call* c) {
            // A call that has no dialog yet cannot be matched to any peer call and counts as not
            // found.
            return c->dialog && c->dialog->call_id == sought.call_id();
        });
    }

    void check_line()
    {
        using enum line_state;
        const bool needs_call =
            state_is({remote_ringing, remote_in_prog, connected, ringing, held, ct_failed,
                      local_conf, retrieving, held_on_dialing, held_on_remote_ringing});
        // The two checks leave a gap on purpose: dialing and ct_waiting may go with or without a
        // current call, while every other state allows just one of the two.
        require(line().cur_call || !needs_call, "the line has lost its call");
        require(!line().cur_call || needs_call || state_is({dialing, ct_waiting}),
                "the line has a call that its state knows nothing of");

        const std::vector<dolcan::call*> calls = dolcan::phone_calls(phone());
        require(std::ranges::none_of(calls, &dolcan::call::over), "a call that is over is kept");
        for (const std::string& message : ui.take()) {
            require(!message.starts_with("DTMF") || !contains(message, "\n"),
                    "a stranger's line feed reached the UI");
            // The last report wins, and the flag keeps its value through steps in which the UI
            // hears nothing about keys.
            if (message.starts_with("T_OB_DTMF"))
                keys_out_of_band_ = message.ends_with('1');
        }
        // Only once the UI has had all that the line queued for it.
        const dolcan::ksock* ui_link = dolcan::ksock_find(app().sockets, line().ui_fd);
        const dolcan::call* current = line().cur_call.get();
        require(!ui_link || !ui_link->send_queue.empty() ||
                    keys_out_of_band_ == (current && current->peer_keys_out_of_band),
                "the UI sends keys otherwise than the call in progress asks");
        // A gateway that restarts or refuses can lose sessions that the phone still counts, so
        // these rules apply only to walks without such trouble.
        if (!gateway_fails_) {
            require(gateway.open_sessions().size() == calls.size(),
                    "calls and gateway sessions differ in number");
            check_voice();
        }
    }

    void check_voice()
    {
        using enum line_state;
        const std::vector<ipv4_endpoint> hearers = voice_goes_to(gateway);
        const dolcan::call* current = line().cur_call.get();
        const bool being_transferred =
            std::ranges::any_of(line().ct_sessions, &dolcan::ct_session::transferee);
        if (state_is({connected}) && current->remote_sdp && !current->t38 && !being_transferred) {
            // If the peer knows no such call, value() throws, and run() reports that like any
            // other fault.
            ipv4_endpoint party = peer_call_of(current->dialog->call_id).value().rtp();
            if (dolcan::call_sdp_holds(*current))
                party.address = ipv4_any;
            require(std::ranges::count(hearers, party) == 1, "the call has lost its voice");
        }

        // A local conference has two hearers, a conversation or a call being placed has one, and
        // in all other states the comparison yields 0, so nobody may hear the user.
        const int allowed =
            state_is({local_conf}) ? 2 : state_is({connected, remote_in_prog, remote_ringing});
        require(std::ssize(hearers) <= allowed || dolcan::settings.gi_early_media,
                "somebody overhears the user");
    }

    // The end.

    /// Without help from any peer. Calls that a failed transfer gives back can take minutes.
    void user_ends_every_call()
    {
        for (int round = 0; round < 20 && !dolcan::phone_calls(phone()).empty(); ++round) {
            // Together these lead out of any state: hang up, log in, report the hardware as
            // working, then lift and flash to reach a held call, and hang up on it. What does
            // nothing in the current state does no harm.
            for (const char* text : {"hu", ":login", "HW", "hd", "hf", "hu"})
                command(text);
            wait(40s);
        }
        require(dolcan::phone_calls(phone()).empty(), "the user cannot end a call");
    }

    void finish()
    {
        // The repairs come before anything else, since what follows may fail only through the
        // phone's own fault. A lost message or a missing gateway would blame it wrongly.
        mend_gateway();
        to_lose_ = 0;
        peer.automatic["REGISTER"] = 200;
        if (dolcan::settings.gi_old_ui != dolcan::ui_dialect::old_ui && one_in(2))
            user_ends_every_call(); // that dialect has no way to take a held call back

        note("the peer ends every call");
        peer.end_calls();
        for (peer_call& call : peer.calls()) {
            // An earlier BYE may have come before the dialog did, and ended nothing; and a peer
            // that has missed every 200 has only cancelled.
            if (phone_has(call))
                call.final_status() == 0 && call.phone_tag().empty() ? call.cancel() : call.bye();
        }
        for (const char* text : {"hu", ":login", "HW"})
            command(text);
        // Timers and repeated messages get this long to run out before wind_down() lists what is
        // left over.
        wait(220s);
        for (const std::string& left_over : wind_down())
            require(false, "left over: " + left_over);
        check_line();

        note("a new call");
        peer_call fresh = connect_incoming();
        keys_out_of_band_ = false; // as the call began, though connecting clears what it said
        check_line();
        require(gateway.last_session().channel().remote == fresh.rtp(),
                "the new call has no voice");
    }

    const int seed_;
    std::mt19937 random_;
    std::string trace_;
    std::optional<sip_text> last_sent_;
    // This is a point on the rig's clock, not a duration.
    milliseconds step_deadline_{0};
    int to_lose_ = 0;
    bool gateway_fails_ = false;
    bool gateway_gone_ = false;
    bool keys_out_of_band_ = false; // as the UI was last told
};

/// The parameter is the first seed, which chooses the mode and the dialect.
class RandomWalk : public testing::TestWithParam<int> {};

TEST_P(RandomWalk, LeavesNothingBehindAndTakesANewCall)
{
    if (const char* replay = std::getenv("PVX_WALK_SEED")) {
        // Of the 18 instances just one matches the seed and replays it; the others pass without
        // doing anything. Seed 23 belongs to instance 5.
        if (to_int(replay) % kinds_of_phone == GetParam()) {
            EXPECT_EQ(walk(to_int(replay)).run(), "");
        }
        return;
    }
    const char* walks = std::getenv("PVX_WALKS");
    for (int i = 0; i < (walks ? to_int(walks) : usual_walks); ++i) {
        // Steps of 18 keep the mode and the dialect: instance 5 walks seeds 5 and 23 in a usual
        // batch. A failed walk is recorded and the next one still runs.
        if (const std::string fault = walk(GetParam() + i * kinds_of_phone).run(); !fault.empty())
            ADD_FAILURE() << fault;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryModeAndDialect, RandomWalk, testing::Range(0, kinds_of_phone));

} // namespace
} // namespace pvx::test
