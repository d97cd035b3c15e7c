// What a board brings along, laid out beneath PVX_ROOT: folders, pipes, sounds, the record tool,
// the flash partitions, and the settings that make it one account's telephone.
#pragma once

#include "common/descriptor.h"

#include <map>

namespace pvx::sim {

using setting_list = std::map<std::string, std::string>;

struct account {
    std::string number;
    std::string name;
    std::string server; // "host[:port]"
    std::string password;
    std::uint16_t port = 0; // the phone's own
};

/// Puts the account into the store, and each of the defaults that is not set yet. Both, without the
/// password, are also what a factory reset comes back to.
void provision(const account& user, const setting_list& defaults);

/// Takes the password out of the store again.
void forget_password();

/// Keeps other boards out of this root for as long as it is open; false when one runs there.
unique_fd claim_root();

/// Adds what is missing, and drops what does not survive a restart. When the flash has been erased,
/// the store returns to the factory's settings.
void lay_out_root();

} // namespace pvx::sim
