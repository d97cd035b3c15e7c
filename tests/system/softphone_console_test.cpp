// The console through which the other system tests drive softphones, against a console that throws
// away whatever was typed before it showed its prompt, as a softphone that is still starting can.
#include "tests/system/support/softphone_console.h"

#include "common/format.h"

namespace pvx::test {
namespace {

constexpr const char* forgetful_console = R"(
    sleep 1
    while read -r -t 0.2 early; do :; done
    printf 'ready> '
    read -r line
    echo "obeys $line"
    printf 'ready> '
    read -r line
    echo "obeys $line"
    sleep 600
)";

TEST(SoftphoneConsole, TypesEachLineAtItsPrompt)
{
    const temp_root root(temp_root::use::for_other_processes);
    softphone_console console(root, {"bash", "-c", forgetful_console}, {}, "the console",
                              "ready> ");
    for (const char* line : {"answer", "hold"}) {
        console.command(line);
        EXPECT_TRUE(console.await_output(format("obeys %s\n", line)));
    }
}

} // namespace
} // namespace pvx::test
