// `pvxsim desk`, which is what ./run starts: two phones and an exchange between them, or one phone
// with an account on a real server, on a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace pvx::sim {

struct desk_options {
    std::string server; // empty for the two phones
    std::string user;
    std::string home;          // holds a root for each phone; empty for the user's state folder
    std::uint16_t port = 5160; // the exchange's; each phone has the next but one, in UDP and TCP
};

int run_desk(const desk_options& options);

} // namespace pvx::sim
