// A network of the test's own, so that tests can use well-known ports side by side and no datagram
// can leave the machine.
#pragma once

namespace pvx::test {

/// Moves this process, for good, into a new network namespace with nothing but loopback, and into a
/// mount namespace of its own. Make it the first member of a fixture. A user other than root
/// becomes root of a user namespace first.
struct private_network {
    private_network();
};

} // namespace pvx::test
