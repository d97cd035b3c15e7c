// `pvxsim exchange`: just enough of a registrar and stateless proxy for phones on this machine to
// call each other by number. It listens on loopback only and asks for no password.
#pragma once

#include <cstdint>

namespace pvx::sim {

int run_exchange(std::uint16_t port);

} // namespace pvx::sim
