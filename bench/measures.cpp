/*
 * Runs each subject as a real process against a scripted SIP peer and takes the median of many
 * samples. A running_subject pairs the peer with a fresh process, and its methods each perform one
 * exchange and return its time or CPU cost. measure_sip and measure_ageing build on it, while the
 * echo, idle, key and code size measurements set up their own surroundings. The peer and the
 * subjects use fixed ports, so a measurement must end its processes before the next one starts.
 * Anything that goes wrong is thrown as an exception, which ends the whole benchmark.
 */
#include "bench/measures.h"

#include "common/files.h"
#include "common/format.h"
#include "tests/support/scripted_devices.h"
#include "tests/support/scripted_display.h"
#include "tests/system/support/resources.h"
#include "tests/system/support/whole_phone.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <sys/wait.h>

namespace pvx::bench {
namespace {

using namespace pvx::test;

// Must agree with the registrar port in the account that baresip is given.
constexpr std::uint16_t driver_port = 5060;
// These counts are odd so that one sample lies exactly in the middle: of 31 sorted values, index
// 15 has 15 on either side.
constexpr int starts = 31;
constexpr int round_trips = 501;
constexpr int spaced_calls = 101;
constexpr int sampled_calls = 501;

// Calls sample count times in turn, then puts only the middle value in its place, since a full
// sort is not needed. The count must be above zero; an even one would give the upper of the two
// middle values.
template <class Sample>
double median(int count, Sample sample)
{
    std::vector<double> values(count);
    std::ranges::generate(values, sample);
    std::ranges::nth_element(values, values.begin() + count / 2);
    return values[count / 2];
}

double in_us(std::chrono::nanoseconds time)
{
    return std::chrono::duration<double, std::micro>(time).count();
}

struct running_subject {
    explicit running_subject(subject_maker start) : agent(start())
    {
        // The clock starts with the process and not with this wait, so the time covers loading,
        // configuration and the sending of the request.
        driver.await_request("REGISTER");
        first_register = in_us(driver.last_arrival() - agent->program().started());
    }

    // Both ends of the interval are the driver's own time stamps, so the work of building the
    // request and matching the answer stays out of it.
    double options()
    {
        const sip_text request = driver.request("OPTIONS", "100");
        const instant sent = driver.last_departure();
        driver.await_answer(request);
        return in_us(driver.last_arrival() - sent);
    }

    /// A whole incoming call; gives the time from its INVITE to its 180.
    double call()
    {
        const sip_text invite = driver.invite("100");
        const instant sent = driver.last_departure();
        if (driver.await_answer(invite, 180).status() != 180)
            throw std::runtime_error("the phone did not ring");
        const double until_ringing = in_us(driver.last_arrival() - sent);

        // The subject is told to answer only after the 180 has been seen. For baresip this does
        // nothing, as its account answers by itself.
        agent->answer();
        // Read from the inside out: the final answer to the INVITE is awaited, a BYE is built from
        // it, and the answer to that BYE must be 200.
        if (driver.await_answer(driver.request_in(driver.await_answer(invite), "BYE")).status() !=
            200)
            throw std::runtime_error("the call did not end well");
        agent->finish();
        return until_ringing;
    }

    double cpu_per_call()
    {
        constexpr int batch = 20; // what a call leaves to be done later counts too
        // 501 / 20 gives 25 batches, so 500 calls are made. Each sample is the mean over its 20
        // calls, and the median is taken of these means.
        return median(sampled_calls / batch, [this] {
            const auto before = cpu_time(agent->program().pid());
            for (int i = 0; i < batch; ++i)
                call();
            return in_us(cpu_time(agent->program().pid()) - before) / batch;
        });
    }

    // The order of these members matters: the driver is built first, so it is there when the
    // subject sends its first REGISTER, and it is destroyed last.
    sip_driver driver{driver_port, subject_port};
    std::unique_ptr<subject> agent;
    double first_register = 0;
};

// The body of the forked child. The buffer holds the largest UDP datagram, a failed receive is
// passed over, and a silence as long as patience ends the loop. _exit leaves without running the
// exit handlers and destructors inherited from the parent.
[[noreturn]] void echo(int socket)
{
    bytes buffer(0xFFFF);
    while (wait_ready(socket, POLLIN, monotonic_now() + patience)) {
        socket_address source;
        if (const auto datagram = receive_from(socket, buffer, &source))
            send_to(socket, *datagram, source);
    }
    ::_exit(0);
}

// The dot in most of these prefixes matters: "/lib/libc.so.6" matches, while "libcrypto.so.3" does
// not and is counted. A path without a slash is taken whole, because npos + 1 is 0.
bool is_c_library(std::string_view path)
{
    const std::string_view name = path.substr(path.rfind('/') + 1);
    return std::ranges::any_of(
        std::array{"libc.", "libm.", "libdl.", "libpthread.", "libresolv.", "ld-"},
        [&](std::string_view start) { return name.starts_with(start); });
}

} // namespace

sip_figures measure_sip(subject_maker start)
{
    sip_figures figures;
    // The temporary subject is destroyed before the next sample starts, which frees the ports for
    // it.
    figures.first_register = median(starts, [&] { return running_subject(start).first_register; });

    // Each in a fresh process, so that none pays for the transactions that another left behind.
    const auto afresh = [start](auto measure) {
        running_subject run(start);
        run.agent->await_ready(run.driver);
        run.options(); // by its answer the REGISTER's has been taken
        return measure(run);
    };
    // The resident size is given in KiB, and the figures are kept in bytes.
    figures.resident = afresh(
        [](running_subject& run) { return 1024.0 * resident_kib(run.agent->program().pid()); });
    figures.cpu_per_call = afresh([](running_subject& run) { return run.cpu_per_call(); });
    figures.invite_to_ringing = afresh([](running_subject& run) {
        return median(spaced_calls, [&] {
            sleep_for(20ms); // the last call is taken down first
            return run.call();
        });
    });
    figures.options_round_trip = afresh(
        [](running_subject& run) { return median(round_trips, [&] { return run.options(); }); });
    return figures;
}

// The first sample makes 500 calls, and the loop leaves room for it and for the last one by
// starting at twice 501. For 10,000 calls it makes 8,998, so the last sample ends at call 9,998.
// With calls at 1,002 or below the loop makes none.
std::pair<double, double> measure_ageing(subject_maker start, int calls)
{
    running_subject run(start);
    run.agent->await_ready(run.driver);
    const double first = run.cpu_per_call();
    for (int made = 2 * sampled_calls; made < calls; ++made)
        run.call();
    return {first, run.cpu_per_call()};
}

double measure_udp_echo()
{
    // The socket is bound before the fork, so the first datagram finds a bound port even if the
    // child has not run yet.
    const unique_fd socket = open_socket(AF_INET, SOCK_DGRAM);
    const pid_t child =
        bind_socket(socket.get(), ipv4_endpoint{ipv4_loopback, subject_port}) ? ::fork() : -1;
    if (child < 0)
        throw std::runtime_error(format("no echo: %m"));
    if (child == 0)
        echo(socket.get());

    sip_driver driver(driver_port, subject_port);
    const double result = median(round_trips, [&] {
        const sip_text request =
            driver.request("INVITE", "100"); // which the driver does not answer
        const instant sent = driver.last_departure();
        // The echoed datagram is the driver's own INVITE, so it comes in as a request and is
        // awaited as one.
        driver.await_request("INVITE");
        return in_us(driver.last_arrival() - sent);
    });
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return result;
}

idle_figures measure_idle_phone(seconds time)
{
    const exchange registrar;
    const whole_phone phone("100");
    if (const auto idle = phone.is_idle(); !idle)
        throw std::runtime_error(idle.message());

    const pid_t dolcan = phone.pid("dolcan");
    const pid_t pvxui = phone.pid("pvxui");
    // The wakeup counters run from the start of each process, so they are read before and after
    // the sleep and subtracted. The memory is read only at the end, and the 0 here is not used.
    const idle_figures before{0, wakeups(dolcan), wakeups(pvxui)};
    sleep_for(time);
    return {1024.0 * (resident_kib(dolcan) + resident_kib(pvxui)),
            wakeups(dolcan) - before.dolcan_wakeups, wakeups(pvxui) - before.pvxui_wakeups};
}

double measure_key_to_display()
{
    const temp_root root;
    ::mkfifo(root.path("/etc/ipin").c_str(), 0600);
    scripted_display display;
    scripted_devices devices;
    const process program(root, {built_program("pvxui")}, {}, process::logging::discarded);

    // The display and the devices are played by this same thread, so every wait must keep serving
    // them or pvxui would get no replies. Running past the deadline throws, with the text shown at
    // that moment.
    const auto serve_until = [&](auto condition) {
        for (const instant deadline = monotonic_now() + patience; !condition();) {
            if (monotonic_now() > deadline)
                throw std::runtime_error("pvxui shows " + display.text());
            devices.serve();
            display.serve();
        }
    };
    serve_until([&] { return !display.text().empty(); });
    write_all(open_file("/etc/ipin", O_WRONLY).get(), as_bytes("SVRD\n"));
    serve_until([&] { return contains(display.text(), "CALM VOICE"); });

    bool darker = false;
    // Each sample first serves for 20 ms and drops the frames of that time, so that a late redraw
    // from the previous key is not taken for the answer to this one. The keys alternate, right
    // first, so the contrast goes back and forth instead of moving ever further one way.
    return median(starts, [&] {
        const instant rested = monotonic_now() + 20ms;
        serve_until([&] { return monotonic_now() > rested; });
        display.take_frames();
        const instant pressed = monotonic_now();
        display.key((darker = !darker) ? key::right : key::left); // redraws the contrast
        serve_until([&] { return !display.take_frames().empty(); });
        return in_us(monotonic_now() - pressed);
    });
}

double measure_code_size(const arguments& files)
{
    const temp_root root(temp_root::use::for_other_processes);
    // A set, so that a library needed by several of the files is counted once. The given files are
    // in it from the start and are not checked against the C library's names.
    std::set<std::string> all(files.begin(), files.end());
    for (const std::string& file : files) {
        const std::string needed = run_command(root, {"ldd", file});
        // In a line such as "libz.so.1 => /lib/libz.so.1 (0x...)" only the resolved path begins
        // with a slash. The loader's line begins with one too and is dropped by is_c_library.
        for (std::string_view word : words(needed)) {
            if (word.starts_with('/') && !is_c_library(word))
                all.emplace(word);
        }
    }
    double size = 0;
    for (const std::string& file : all) {
        // Strips into a copy that each file overwrites, so the installed files stay as they are
        // and the size must be read before the next round.
        run_command(root, {"strip", "-o", root.path("/stripped"), file});
        size += static_cast<double>(std::filesystem::file_size(root.path("/stripped")));
    }
    return size;
}

} // namespace pvx::bench
