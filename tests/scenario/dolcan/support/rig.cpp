/*
 * Runs the phone inside the test process and moves it, its scripted peers, user interfaces and
 * gateways forward on one stepped clock. Settings gather in a map until a launch writes them to a
 * file, resets the phone's globals and builds a new app. From then on, advancing the clock gives
 * turns to the app and its neighbours. At the end, a wind-down lets the protocol timers run out
 * and lists what the phone still holds.
 */
#include "tests/scenario/dolcan/support/rig.h"

#include "app/timer_settings.h"
#include "common/format.h"
#include "gateway/codecs.h"
#include "model/lookup.h"
#include "sipstack/stack_settings.h"

#include <algorithm>
#include <stdexcept>

namespace pvx::test {
namespace {

// Two of SIP's 32 s time-outs, one after the other, and a transfer session's release.
constexpr auto wind_down_time = 70s;

ipv4_endpoint free_endpoint()
{
    // Port 0 lets the kernel choose a free port. The probe closes on return, which frees the port
    // for the phone.
    const unique_fd probe = open_socket(AF_INET, SOCK_DGRAM);
    bind_socket(probe.get(), ipv4_endpoint{ipv4_loopback, 0});
    return local_address(probe.get()).value().ipv4().value();
}

std::vector<const osip_transaction_t*> transactions_of(const dolcan::phone& ph)
{
    const osip_t& osip = *ph.stack.osip;
    std::vector<const osip_transaction_t*> all;
    // The lists hold client and server transactions, for INVITE and for other requests. The
    // pointers last only as long as the transactions, so they must not be kept while the clock
    // advances.
    for (const osip_list_t* list : {&osip.osip_ict_transactions, &osip.osip_nict_transactions,
                                    &osip.osip_ist_transactions, &osip.osip_nist_transactions}) {
        for (const auto& transaction : dolcan::osip_items<osip_transaction_t>(*list))
            all.push_back(&transaction);
    }
    return all;
}

/// An account's own requests go on for as long as the phone runs.
bool is_periodic(const osip_transaction_t& transaction)
{
    const std::string_view method = transaction.cseq->method;
    // Only the client side counts: an OPTIONS that the phone received is not periodic.
    return transaction.ctx_type == NICT &&
           (method == "REGISTER" || method == "SUBSCRIBE" || method == "OPTIONS");
}

} // namespace

dolcan_rig::line_devices::line_devices(stepped_clock& clock, int index)
    : ui(clock, index), gateway(format("/tmp/mg%d", index))
{
}

dolcan_rig::dolcan_rig()
{
    root.write("/etc/resolv.conf", "nameserver 127.0.0.1\n");
    root.write("/etc/hosts", "127.0.0.1 localhost\n");
    // Both callbacks capture this rig, so it has to stay at one address while its clock is in use.
    clock.neighbours = [this] { serve_neighbours(); };
    clock.turn = [this] {
        // Advancing the clock before a successful launch is a mistake in the test and ends here,
        // before app_ is used.
        if (!running_)
            throw std::logic_error("the phone is not running");
        dolcan::app_turn(*app_);
        for (line_devices& devices : lines_)
            devices.ui.serve(); // its socket holds only a few messages
    };
}

dolcan_rig::~dolcan_rig() = default;

void dolcan_rig::serve_neighbours()
{
    for (scripted_peer& each : peers_)
        each.serve();
    for (line_devices& devices : lines_) {
        devices.ui.serve();
        devices.gateway.serve();
    }
}

dolcan_rig::line_devices& dolcan_rig::add_line()
{
    // The size before the insertion is the index, so the first line gets 0, with SIP_LINE0_GROUP
    // and /tmp/mg0. The list keeps references to earlier devices valid as lines are added.
    const int index = static_cast<int>(lines_.size());
    store[format("SIP_LINE%d_GROUP", index)] = "0";
    return lines_.emplace_back(clock, index);
}

scripted_peer& dolcan_rig::add_peer()
{
    scripted_peer& added = peers_.emplace_back(clock);
    // A peer added after a launch learns the phone's address from the first one; launch_at()
    // updates them all.
    added.phone = peers_.front().phone;
    return added;
}

void dolcan_rig::add_account(int slot, std::string_view number, const scripted_peer& server)
{
    const std::string prefix = format("SIP_CONTACT%d_", slot);
    // emplace keeps a value that is already in the store, so a test can set a key such as the
    // password beforehand.
    store.emplace(prefix + "GROUP", "0");
    store.emplace(prefix + "DIAL_DIGITS", number);
    store.emplace(prefix + "LOGIN", number);
    store.emplace(prefix + "PASSWD", "secret");
    store.emplace(prefix + "SERVER", server.address());
    has_accounts_ = true;
}

dolcan::start_result dolcan_rig::launch(const options& extra)
{
    options all{"-s", peer.address(), "-u", "101", "-l", "101", "-p", "secret"};
    all.insert(all.end(), extra.begin(), extra.end());
    if (!has_accounts_)
        add_account(0, "101", peer);
    store.emplace("SIP_GROUP_NUM", "1");
    return launch_bare(all);
}

dolcan::start_result dolcan_rig::launch_bare(const options& all)
{
    // Another process can take the port between the probe and the phone's bind.
    for (;;) {
        const ipv4_endpoint endpoint = free_endpoint();
        const dolcan::start_result result = launch_at(std::to_string(endpoint.port), all);
        // Without a socket, the port is tried once more. If it can be bound now, the phone failed
        // for another reason and that result stands; if not, the port was taken and a new one is
        // tried.
        if (phone().sock || bind_socket(open_socket(AF_INET, SOCK_DGRAM).get(), endpoint))
            return result;
    }
}

dolcan::start_result dolcan_rig::launch_at(const std::string& port, options all)
{
    // This insertion comes before the pointers are collected below, because it moves the strings
    // they point to.
    all.insert(all.begin(), {"dolcan", "--lport", port});
    // The port goes into the file but not into the store, so a retry writes its own new port. A
    // port set by the test takes precedence in the file.
    std::string saved = store.contains("SIP_LOCAL_PORT") ? "" : "SIP_LOCAL_PORT=" + port + '\n';
    for (const auto& [key, value] : store)
        saved += format("%s=%s\n", key, value);
    root.write("/etc/syscfg", saved);

    std::vector<char*> arguments;
    for (std::string& argument : all)
        arguments.push_back(argument.data());

    // The old app goes first, while the globals it ran with are still intact. They are then reset
    // before parsing, so that a second launch in this process does not inherit the settings of the
    // first.
    app_.reset();
    dolcan::settings = {};
    dolcan::stack_settings = {};
    dolcan::mg_map = {};
    dolcan::set_osip_default_value();
    const dolcan::app_config config = dolcan::parse_cmd(arguments);
    app_ = std::make_unique<dolcan::app>();
    const dolcan::start_result result = dolcan::app_init(*app_, config);

    // After a failed start app_ still exists, so phone() can be examined, but the clock refuses to
    // give it turns.
    running_ = result == dolcan::start_result::running;
    for (scripted_peer& each : peers_)
        each.phone = phone().local_addr;
    return result;
}

void dolcan_rig::start(const options& extra)
{
    if (launch(extra) != dolcan::start_result::running)
        throw std::runtime_error("the phone has not started");
    clock.advance(1s);
    for (line_devices& devices : lines_)
        devices.ui.clear();
    for (scripted_peer& each : peers_)
        each.take_all();
}

peer_call dolcan_rig::place_call(std::string_view number)
{
    ui.lift();
    ui.dial(number);
    return peer.take_call();
}

peer_call dolcan_rig::connect_outgoing(std::string_view number)
{
    peer_call placed = place_call(number);
    placed.ring();
    placed.answer();
    // Taking the ACK keeps it from turning up when the test looks for later requests.
    placed.take("ACK");
    ui.clear();
    return placed;
}

peer_call dolcan_rig::connect_incoming(std::string_view user)
{
    peer_call offered = peer.invite(user);
    ui.lift();
    // Lifting the handset must have produced the 200 by now; the exception carries the traffic to
    // show what came instead.
    if (offered.final_status() != 200)
        throw std::runtime_error("the phone has not taken the call\n" + peer.traffic());
    ui.clear();
    return offered;
}

dolcan::line& dolcan_rig::line(int id)
{
    for (dolcan::line* each : dolcan::phone_lines(phone())) {
        if (each->id == id)
            return *each;
    }
    throw std::runtime_error(format("there is no line %d", id));
}

std::vector<std::string> dolcan_rig::wind_down()
{
    // Devices that a test had made unresponsive work again first, so that the phone can finish its
    // business with them.
    for (line_devices& devices : lines_) {
        devices.ui.reads = true;
        devices.gateway.stalled = false;
    }
    for (scripted_peer& each : peers_)
        each.end_calls();

    // Ids are noted instead of pointers, since these transactions may be gone after the wait.
    std::set<int> earlier;
    for (const osip_transaction_t* transaction : transactions_of(phone()))
        earlier.insert(transaction->transactionid);
    clock.advance(wind_down_time);

    std::vector<std::string> found;
    for (const osip_transaction_t* transaction : transactions_of(phone())) {
        // A periodic request is excused only if it began during the wait. A REGISTER with id 5
        // present before and after is reported; one with id 9 that is new is not.
        if (earlier.contains(transaction->transactionid) || !is_periodic(*transaction))
            found.push_back(format("a transaction of %s in state %d", transaction->cseq->method,
                                   transaction->state));
    }
    find_left_over_calls(found);
    find_left_over_timers(found);
    return found;
}

void dolcan_rig::find_left_over_calls(std::vector<std::string>& found)
{
    for (const dolcan::call* c : dolcan::phone_calls(phone())) {
        const dolcan::line& owner = dolcan::line_of(*c);
        found.push_back(format("a %s call on line %d, which is in state %d",
                               dolcan::is_current_call(*c) ? "current" : "pending or transferred",
                               owner.id, owner.state));
    }
    for (const dolcan::line* each : dolcan::phone_lines(phone())) {
        for (const dolcan::ct_session& session : each->ct_sessions)
            found.push_back(format("a transfer session in state %d", session.state));
    }
    for (line_devices& devices : lines_) {
        if (const std::size_t count = devices.gateway.open_sessions().size())
            found.push_back(format("%d gateway sessions", count));
    }
    if (const std::size_t count = phone().resend_list.size() + phone().rerecv_list.size())
        found.push_back(format("%d kept messages", count));
}

void dolcan_rig::find_left_over_timers(std::vector<std::string>& found)
{
    for (const dolcan::line* each : dolcan::phone_lines(phone())) {
        // A line without a gateway connection may have one timer, for connecting again. So one
        // armed timer passes without mg_fd and is reported with it.
        const int reconnecting = each->mg_fd ? 0 : 1;
        if (each->armed_count > reconnecting)
            found.push_back(format("%d timers of line %d", each->armed_count, each->id));
    }
    // The phone and its accounts always have timers, but never the same one twice.
    for (const dolcan::ktimer_item& timer : app_->timers.items) {
        const auto is_twin = [&](const dolcan::ktimer_item& other) {
            // Comparing addresses keeps a timer from matching itself. Two timers with the same
            // target are each the other's twin, so the pair gives two entries.
            return &other != &timer && other.target == timer.target;
        };
        if (klist_search(app_->timers.items, is_twin))
            found.push_back(format("a doubled timer of %d ms", timer.interval.count()));
    }
}

} // namespace pvx::test
