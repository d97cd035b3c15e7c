/*
 * Starts kamailio with the test's configuration and waits until UDP port 5060 is bound, so that
 * phones started afterwards find their registrar.
 */
#include "tests/system/support/kamailio.h"

#include "common/format.h"

#include <gtest/gtest.h>

namespace pvx::test {
namespace {

arguments command_line(const temp_root& root, const arguments& switches)
{
    // -DD keeps the main process in the foreground and -E logs to stderr, where its output can be
    // collected.
    arguments command{
        "kamailio",        "-f", source_file("tests/system/peers/kamailio.cfg"), "-DD", "-E", "-Y",
        root.path("/tmp"), "-A", format("PASSWORD=\"%s\"", kamailio::password)};
    for (const std::string& name : switches)
        command.insert(command.end(), {"-A", name});
    return command;
}

} // namespace

kamailio::kamailio(const arguments& switches) : process_(root_, command_line(root_, switches))
{
    EXPECT_TRUE(wait_until([] { return udp_port_is_bound(5060); }))
        << "Kamailio did not start; it printed\n"
        << process_.output_tail();
}

} // namespace pvx::test
