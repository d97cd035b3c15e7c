/*
 * Takes kamailio's port and carries datagrams between the phones and the server, with seeded dice
 * deciding which are lost, doubled or late. One thread does it all: take() files an arrival in
 * on_way_ under the time when it is to leave, and run() sends what is due. The counters and
 * mended_ are atomic because the test uses them meanwhile; the maps and the dice belong to the
 * thread.
 */
#include "tests/system/support/lossy_relay.h"

#include "common/text.h"

#include <gtest/gtest.h>

namespace pvx::test {
namespace {

constexpr std::uint16_t relay_port = 5060;
constexpr std::uint16_t server_port = 5062;
constexpr unsigned longest_delay_ms = 700; // beyond the sender's first repeat

// Repeats come ever more slowly, so a longer run of bad luck would outlast a test's patience.
constexpr int max_losses_of_one_message = 2;

/// The phone's port: in the first line of a request, in the first Via of an answer.
std::uint16_t addressee_of(std::string_view message)
{
    constexpr std::string_view host = "127.0.0.1:";
    const std::size_t at =
        message.find(host, message.starts_with("SIP/") ? message.find("Via:") : 0);
    return at == message.npos ? 0 : parse_port(message.substr(at + host.size())).value_or(0);
}

} // namespace

lossy_relay::lossy_relay(unsigned seed) : dice_(seed)
{
    EXPECT_TRUE(bind_socket(socket_.get(), ipv4_endpoint{ipv4_loopback, relay_port}));
}

void lossy_relay::start()
{
    thread_ = std::jthread([this](const std::stop_token& stop) { run(stop); });
}

void lossy_relay::run(const std::stop_token& stop)
{
    bytes buffer(65536);
    while (!stop.stop_requested()) {
        // The limit of 20 ms lets delayed datagrams leave and a stop be noticed while nothing
        // arrives.
        wait_ready(socket_.get(), POLLIN, monotonic_now() + 20ms);
        socket_address source;
        if (const auto data = receive_from(socket_.get(), buffer, &source)) {
            const std::string text(as_text(*data));
            // What comes from port 5062 goes to a phone, and everything else to the server.
            take({text, source.ipv4()->port == server_port ? addressee_of(text) : server_port});
        }
        while (!on_way_.empty() && on_way_.begin()->first <= monotonic_now()) {
            const datagram due = std::move(on_way_.extract(on_way_.begin()).mapped());
            send_to(socket_.get(), as_bytes(due.text), ipv4_endpoint{ipv4_loopback, due.port});
        }
    }
}

void lossy_relay::take(const datagram& arrived)
{
    enum { drop, twice, delay, pass, fates = 5 };
    const auto fate = mended_ ? +pass : dice_() % fates;
    const instant now = monotonic_now();
    const instant later = now + milliseconds(dice_() % longest_delay_ms);

    // Losses are counted by text, so identical repeats share a count. The third drop of one text
    // is not carried out: it falls through and leaves at once.
    if (fate == drop && ++losses_[arrived.text] <= max_losses_of_one_message) {
        ++dropped;
        return;
    }
    if (fate != delay)
        on_way_.emplace(now, arrived);
    if (fate == delay || fate == twice) {
        on_way_.emplace(later, arrived);
        ++(fate == delay ? delayed : doubled);
    }
}

} // namespace pvx::test
