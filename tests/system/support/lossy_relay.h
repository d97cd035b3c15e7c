// A bad network between the phones and a kamailio with the switch BEHIND_RELAY. In both directions
// it drops a fifth of the datagrams, doubles a fifth, and lets later ones overtake a fifth. Needs a
// private_network.
#pragma once

#include "common/socket.h"

#include <atomic>
#include <map>
#include <random>
#include <thread>

namespace pvx::test {

class lossy_relay {
public:
    /// Takes kamailio's usual address.
    explicit lossy_relay(unsigned seed);

    /// Call this after the test's last process was started: forking beside a thread is not safe.
    void start();

    /// From now on every datagram passes.
    void mend() { mended_ = true; }

    std::atomic<int> dropped = 0, doubled = 0, delayed = 0;

private:
    struct datagram {
        std::string text;
        std::uint16_t port;
    };

    void run(const std::stop_token& stop);
    void take(const datagram& arrived);

    unique_fd socket_ = open_socket(AF_INET, SOCK_DGRAM);
    std::mt19937 dice_;
    std::atomic<bool> mended_ = false;
    std::map<std::string, int> losses_;       // by text
    std::multimap<instant, datagram> on_way_; // by time of arrival
    std::jthread thread_;
};

} // namespace pvx::test
