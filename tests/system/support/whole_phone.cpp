/*
 * Runs a simulated phone as a child process in a root of its own and works it as a user would. The
 * constructor fills the root with files and settings, and only then starts the process that this
 * code calls the board. Methods that act send a text command through ask(); methods that check
 * poll the reports through comes_to(), whose failure message shows the state of board, display and
 * gateway. The destructor ends the phone first and judges its logs afterwards.
 */
#include "tests/system/support/whole_phone.h"

#include "common/console.h"
#include "common/syscfg.h"
#include "sim/base/root.h"

#include <algorithm>
#include <csignal>

namespace pvx::test {
namespace {

constexpr std::array parts{"gateway", "display", "web", "pvxui", "dolcan"};
constexpr std::size_t shown_log = 5000;
constexpr auto longest_flash = 300ms;

std::uint16_t next_port()
{
    // The first phone gets 5102, the next 5104, so that phones side by side in one test do not
    // collide.
    static std::uint16_t port = 5100;
    return port += 2;
}

bool has(const std::vector<std::string>& values, std::string_view value)
{
    return std::ranges::find(values, value) != values.end();
}

} // namespace

exchange::exchange() : process_(root_, {built_program("pvxsim"), "exchange", "5060"})
{
    // The bound port is the sign that it is ready, so a phone made after this finds its registrar
    // listening.
    EXPECT_TRUE(wait_until([] { return udp_port_is_bound(5060); }))
        << "the exchange did not start; it printed\n"
        << process_.output_tail();
}

whole_phone::whole_phone(const std::string& number, const whole_phone_options& options)
    : number_(number), port_(next_port())
{
    for (const auto& [path, content] : options.files)
        root_.write(path, content);
    // The calls below take no root as an argument but work on the one in scope, so this must live
    // until syscfg_save().
    const sim::scoped_root scope(root_.path());
    sim::provision({number, options.name, kamailio::address, kamailio::password, port_}, {});
    // Set after provisioning, so that a test's own values win over the provisioned ones.
    for (const auto& [key, value] : options.settings)
        setsyscfg(key, value);
    syscfg_save();

    arguments command{built_program("pvxsim"), "phone"};
    // The prefix is joined to the names as it stands: "/opt/t/" gives "/opt/t/dolcan", so a folder
    // needs its final slash.
    if (const char* prefix = std::getenv("PVX_TEST_COMMAND_PREFIX"))
        command.insert(command.end(), {"--dolcan", format("%sdolcan", prefix), "--pvxui",
                                       format("%spvxui", prefix)});
    command.insert(command.end(), options.options.begin(), options.options.end());
    board_.emplace(root_, command, arguments{format("PVX_HTTP_PORT=%d", port_)});
    // A phone that is not to register would never become idle, so the first start of dolcan has to
    // do.
    EXPECT_TRUE(options.await_registration ? is_idle() : board_says("starts.dolcan", "1"));
}

whole_phone::~whole_phone()
{
    // SIGTERM lets the phone end by itself, so its exit status can be checked; the process's own
    // destructor would use SIGKILL.
    if (board_->running()) {
        board_->signal(SIGTERM);
        EXPECT_EQ(board_->wait(), 0) << "phone " << number_ << " did not end when told to";
    }
    // All logs are checked before any is shown: a finding in the last part fails the test, and
    // then the logs of the earlier parts are printed too.
    for (const char* part : parts) {
        const std::string text = log(part);
        EXPECT_FALSE(contains(text, "Sanitizer") || contains(text, "runtime error:")) << part;
    }
    for (const char* part : parts)
        show_on_failure(format("%s of %s", part, number_), log(part), shown_log);
}

sim::report whole_phone::ask(std::string_view name, std::string_view command) const
{
    const sim::scoped_root scope(root_.path());
    const auto answer = sim::ask(name, command);
    // An empty command only asks for the state. Polls do this while a part may not be up yet, so
    // silence then gives an empty report and no failure; a real command must be answered without
    // an error.
    if (!command.empty()) {
        EXPECT_TRUE(answer && answer->all("error").empty()) << name << " did not obey: " << command;
    }
    return answer.value_or(sim::report());
}

whole_phone::result whole_phone::comes_to(const std::function<bool()>& condition) const
{
    if (wait_until(condition))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "phone " << number_ << " is in this state:\n"
           << display().text() << board().text() << gateway_.state().text();
}

void whole_phone::lift() const
{
    board("hook lifted");
}

void whole_phone::hang_up() const
{
    board("hook down");
    sleep_for(longest_flash + 100ms); // it is this duration that tells the two apart
}

void whole_phone::press(std::string_view keys) const
{
    display(format("press %s", keys));
}

void whole_phone::type(std::string_view text) const
{
    // Waits for the right kind of input, since the display may still be taking digits when the
    // test gets here.
    EXPECT_TRUE(comes_to([&] { return display()["takes"] == "letters"; }));
    display(format("type \"%s\"", text));
}

void whole_phone::dial(std::string_view number) const
{
    lift();
    EXPECT_TRUE(comes_to([&] { return display()["takes"] == "digits"; }));
    press(format("%s enter", number));
}

void whole_phone::choose(std::string_view item) const
{
    const auto wanted = [&](const std::string& text) { return contains(text, item); };
    std::vector<std::string> items;
    ASSERT_TRUE(comes_to([&] {
        // Assigned inside the condition, so that the position below is counted in the very list
        // that held the item.
        return std::ranges::any_of(items = display().all("item"), wanted);
    })) << item;
    // The third item has index 2 and is sought as "\n>3 ". The line break ties the mark to the
    // start of a line, and the blank keeps 1 from matching 10.
    const std::string cursor =
        format("\n>%d ", std::ranges::find_if(items, wanted) - items.begin() + 1);
    // At most one step for each item, so the loop ends even if the cursor is never seen.
    for (std::size_t step = 0; step < items.size() && !contains(screen(), cursor); ++step)
        press("down");
    press("enter");
}

std::string whole_phone::screen() const
{
    std::string text;
    for (const std::string& line : display().all("line"))
        text += line + "\n";
    return text;
}

whole_phone::result whole_phone::shows(std::string_view text) const
{
    return comes_to([&] { return contains(screen(), text); });
}

whole_phone::result whole_phone::is_idle() const
{
    return comes_to([&] {
        // The reports are fetched anew on each try. Beyond registration, the phone must have no
        // tone, nothing playing and no voice session, so this also tells when a call is wholly
        // over.
        const sim::report devices = board();
        const sim::report shown = display();
        const sim::report voice = gateway_.state();

        // A line can take calls once it watches the gateway and has asked for its codecs.
        const bool ready = setting("GK_REG") == "REGISTERED" && to_int(voice["connections"]) >= 2;
        return ready && devices.all("stopped").empty() && shown["connections"] == "1" &&
               !contains(shown.text(), "CONNECTING") && devices["tone"].empty() &&
               devices["playing"].empty() && voice["sessions"] == "0";
    });
}

whole_phone::result whole_phone::board_says(std::string_view name, std::string_view value) const
{
    return comes_to([&] { return has(board().all(name), value); });
}

std::vector<sim::call_record> whole_phone::calls(std::string_view list) const
{
    const sim::scoped_root scope(root_.path());
    return sim::read_call_list(list);
}

whole_phone::result whole_phone::lists_call(std::string_view list, std::string_view number) const
{
    return comes_to([&] {
        const auto listed = calls(list);
        // Only the first entry counts; the same number further down the list is not enough.
        return !listed.empty() && listed.front().number == number;
    });
}

std::string whole_phone::setting(std::string_view key) const
{
    const sim::scoped_root scope(root_.path());
    return syscfg_text(key);
}

pid_t whole_phone::pid(std::string_view part) const
{
    pid_t found = 0;
    // Polled, because a part may be between two starts and have no pid for the moment.
    if (!wait_until([&] { return (found = to_int(board()[format("pid.%s", part)])) > 0; })) {
        print_error("%s of %s does not run\n", part, number_);
        std::abort(); // 0 must never reach kill
    }
    return found;
}

int whole_phone::starts(std::string_view part) const
{
    return to_int(board()[format("starts.%s", part)]);
}

std::string whole_phone::log(std::string_view part) const
{
    return root_.read(format("/var/log/%s.log", part)).value_or("");
}

testing::AssertionResult talk(const whole_phone& one, const whole_phone& other)
{
    // Each side speaks a tone of its own, so a phone that heard only itself would not pass. Both
    // speak before either is checked, and the first failure is the one returned.
    one.gateway().speak(600);
    other.gateway().speak(1000);
    const testing::AssertionResult there = other.gateway().hears({600});
    return there ? one.gateway().hears({1000}) : there;
}

} // namespace pvx::test
