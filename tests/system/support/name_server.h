// dnsmasq as the name server of loopback, knowing the test's records and no others.
#pragma once

#include "tests/system/support/process.h"

namespace pvx::test {

/// The command that serves at 127.0.0.1 port 53 with these options alone, such as
/// "--host-record=NAME,ADDRESS". It is ready once udp_port_is_bound(53).
inline arguments name_server_command(const arguments& records)
{
    arguments command{"dnsmasq",    "--no-daemon",       "--conf-file=/dev/null",     "--no-resolv",
                      "--no-hosts", "--bind-interfaces", "--listen-address=127.0.0.1"};
    command.insert(command.end(), records.begin(), records.end());
    return command;
}

} // namespace pvx::test
