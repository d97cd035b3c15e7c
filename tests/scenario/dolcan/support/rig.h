// The whole of dolcan in this process, on the stepped clock, between a scripted SIP peer, gateway
// and user interface. It needs no test framework, and one rig can follow another in a process.
#pragma once

#include "app/app.h"
#include "tests/scenario/dolcan/support/scripted_peer.h"
#include "tests/scenario/dolcan/support/scripted_ui.h"
#include "tests/support/scripted_gateway.h"
#include "tests/support/temp_root.h"

namespace pvx::test {

class dolcan_rig {
public:
    using options = std::vector<std::string>;

    struct line_devices {
        line_devices(stepped_clock& clock, int index);

        scripted_ui ui;
        scripted_gateway gateway;
    };

    dolcan_rig();
    ~dolcan_rig();

    // Before the start.

    /// Devices for one more line; the first line's are `ui` and `gateway`.
    line_devices& add_line();

    /// One more server, proxy or party, at a port of its own.
    scripted_peer& add_peer();

    /// Puts an account into `store`, in the one group, with the password "secret".
    void add_account(int slot, std::string_view number, const scripted_peer& server);

    /// Runs start-up and nothing more. The options follow, and so override, those that make the
    /// number 101 with the password "secret" an account at `peer`. With "--syscfg" the phone has
    /// the accounts of add_account, or that same one in slot 0 when there are none.
    dolcan::start_result launch(const options& extra = {});

    /// The same with no options but these and the SIP port.
    dolcan::start_result launch_bare(const options& all);

    /// Launches the phone and lets it register and reach its gateway, which takes a second. The UI
    /// messages of that second are cleared, and its requests count as taken.
    void start(const options& extra = {});

    // The usual beginnings of a test, on the first line.

    /// Lifts the handset and dials.
    peer_call place_call(std::string_view number = "200");

    /// These two leave the line connected and its UI messages cleared.
    peer_call connect_outgoing(std::string_view number = "200");
    peer_call connect_incoming(std::string_view user = "101");

    // The inside, for what does not show outside.

    bool running() const { return running_; }
    dolcan::app& app() { return *app_; }
    dolcan::phone& phone() { return app_->phone; }

    /// By its id, which counts from 1.
    dolcan::line& line(int id = 1);
    std::size_t transaction_count() { return dolcan::sip_stack_transaction_count(phone().stack); }

    /// The peers end the calls that they know to be alive, and time passes until every protocol
    /// timer has run out. Describes each call, session, transaction or timer that is left.
    std::vector<std::string> wind_down();

    temp_root root;
    stepped_clock clock;
    std::map<std::string, std::string> store; // becomes /etc/syscfg at the launch

private:
    std::list<scripted_peer> peers_;
    std::list<line_devices> lines_;

public:
    scripted_peer& peer = add_peer();
    scripted_ui& ui = add_line().ui;
    scripted_gateway& gateway = lines_.front().gateway;

private:
    dolcan::start_result launch_at(const std::string& port, options all);
    void serve_neighbours();
    void find_left_over_calls(std::vector<std::string>& found);
    void find_left_over_timers(std::vector<std::string>& found);

    bool has_accounts_ = false;
    bool running_ = false;
    std::unique_ptr<dolcan::app> app_;
};

} // namespace pvx::test
