// The real pvxui as a process: its signals, its exit status and its message catalogue.

#include "common/files.h"
#include "common/syscfg.h"
#include "common/text.h"
#include "tests/support/scripted_devices.h"
#include "tests/support/scripted_display.h"
#include "tests/system/support/process.h"

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace pvx::test {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;

struct Pvxui : testing::Test {
    // The pipe is made here, ahead of launch(), so it is in place when pvxui starts.
    Pvxui() { ::mkfifo(root.path("/etc/ipin").c_str(), 0600); }

    // Starting is left to each test, so that it can first change settings or unplug a device.
    void launch(arguments environment = {})
    {
        program.emplace(root, arguments{built_program("pvxui")}, std::move(environment));
    }

    // The display and the devices are served from this loop, in the test's own thread. A wait for
    // something that pvxui does has to come through here, as a plain wait would leave its requests
    // unanswered.
    bool serve_until(const std::function<bool()>& condition)
    {
        return wait_until([&] {
            display.serve();
            devices.serve();
            return condition();
        });
    }

    bool shows(std::string_view part)
    {
        return serve_until([&] { return contains(display.text(), part); });
    }

    /// As waitpid gives it, or -1 for a program that goes on.
    int final_status()
    {
        // On Linux -1 reads neither as a normal exit nor as a death by signal, so a program that
        // goes on fails both kinds of predicate.
        return serve_until([&] { return !program->running(); }) ? program->wait().value() : -1;
    }

    /// Until pvxui reads the pipe, there is no one to write to, and a plain open would wait for it.
    void write_to_pipe(std::string_view text)
    {
        unique_fd pipe;
        ASSERT_TRUE(serve_until([&] {
            // With O_NONBLOCK the open fails at once while the pipe has no reader, and the loop
            // tries again. The assignment inside the condition keeps the descriptor of the attempt
            // that worked.
            return static_cast<bool>(pipe = open_file("/etc/ipin", O_WRONLY | O_NONBLOCK));
        })) << "pvxui does not read its pipe; it printed\n"
            << program->output_tail();
        ASSERT_TRUE(write_all(pipe.get(), as_bytes(text)));
    }

    temp_root root;
    scripted_display display;
    scripted_devices devices;
    std::optional<process> program;
};

TEST_F(Pvxui, ACrashIsReportedAndEndsItByItsSignal)
{
    launch();
    ASSERT_TRUE(shows("Initializing..."));
    // Zero as both soft and hard limit, set on the running process before the signal, asks for no
    // core file from this deliberate crash.
    const rlimit no_core_file{};
    ::prlimit(program->pid(), RLIMIT_CORE, &no_core_file, nullptr);

    program->signal(SIGSEGV);
    // The handler prints its report, yet the process must still die of SIGSEGV; an exit with some
    // status would not match.
    EXPECT_PRED1(testing::KilledBySignal(SIGSEGV), final_status());
    EXPECT_THAT(
        program->output(),
        ContainsRegex("sighandler: Sigment fault\n#0: 0x[0-9a-f]{8,}\n#1: 0x[0-9a-f]{8,}\n"));
}

TEST_F(Pvxui, HangUpRereadsTheTitleAndQuitEndsItCleanly)
{
    launch();
    ASSERT_TRUE(shows("Initializing..."));
    write_to_pipe("SVRD\n");
    // The old title has to be seen first, so that "Reception" further down can only come from
    // reading the setting again.
    ASSERT_TRUE(shows("CALM VOICE"));

    setsyscfg("TITLE_ON_LCD", "Reception");
    program->signal(SIGHUP);
    EXPECT_TRUE(shows("Reception"));

    program->signal(SIGQUIT);
    EXPECT_PRED1(testing::ExitedWithCode(0), final_status());
    EXPECT_THAT(program->output(), HasSubstr("exiting ..."));
}

TEST_F(Pvxui, AFailedStartSaysWhatIsMissing)
{
    // This comes before launch() because the missing device has to be met during the start.
    devices.hook.unplug();
    launch();
    EXPECT_PRED1(testing::ExitedWithCode(1), final_status());
    EXPECT_THAT(program->output(),
                HasSubstr("pvxui: cannot open /dev/hookflash: No such file or directory"));
}

TEST_F(Pvxui, ACatalogueTranslatesTheIdleScreenWhileItsLanguageIsChosen)
{
    const std::string catalogue = "/usr/share/locale/sl_SI/LC_MESSAGES/pvxui.mo";
    make_parent_folders(catalogue);
    root.write("/tmp/sl.po", "msgid \"CONNECTING SERVER\"\nmsgstr \"POVEZUJEM STREZNIK\"\n");
    run_command(root, {"msgfmt", "-o", root.path(catalogue), root.path("/tmp/sl.po")});
    // The C library translates nothing in the plain C locale, so a real sl_SI is built in the
    // temporary root, where LOCPATH lets pvxui find it.
    run_command(root, {"localedef", "-i", "sl_SI", "-f", "ISO-8859-2", root.path("/tmp/sl_SI")});
    setsyscfg("LANG", "sl_SI");

    launch({"LOCPATH=" + root.path("/tmp"), "LANGUAGE="});
    ASSERT_TRUE(shows("Initializing..."));
    write_to_pipe("RSIP\n");
    EXPECT_TRUE(shows("   POVEZUJEM STREZNIK\n"));

    // No en_US catalogue is made here, so the text falls back to the msgid itself.
    setsyscfg("LANG", "en_US");
    write_to_pipe("LANG:en_US\n");
    EXPECT_TRUE(shows("   CONNECTING SERVER\n"));
}

} // namespace
} // namespace pvx::test
