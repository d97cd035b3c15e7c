// Measures the telephone and baresip in turn, and prints the table in Markdown.
#include "bench/measures.h"
#include "tests/system/support/private_network.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace pvx::bench {
namespace {

// Figures arrive in bytes or microseconds, and size tells how many of these make one printed unit.
// With millis, a figure of 2500 is divided by 1e3 and printed as "2.50 ms".
struct unit {
    const char* name;
    double size;
    int decimals;
};

constexpr unit megabytes{"MB", 1e6, 1};
constexpr unit millis{"ms", 1e3, 2};
constexpr unit micros{"µs", 1, 0};

// The ratio and the verdict come from the unrounded figures, so two cells that print alike may
// still give a ratio other than 1.00. Lower is better: 40 against 100 is 0.40, which meets a
// target of 0.5.
void row(const char* measure, const unit& in, double ours, double theirs, double target)
{
    std::printf("| %s | %.*f %s | %.*f %s | %.2f | %.1f, %s |\n", measure, in.decimals,
                ours / in.size, in.name, in.decimals, theirs / in.size, in.name, ours / theirs,
                target, ours / theirs <= target ? "met" : "**missed**");
}

/// The median of each figure over rounds, which were taken in turn with the other subjects' so
/// that a slow minute of the machine falls on all of them alike.
sip_figures median_of(std::vector<sip_figures> rounds)
{
    // Each figure is sorted by itself, so the result may join figures from different rounds. Three
    // rounds give index 1, the middle one. There must be at least one round.
    const auto median = [&](double sip_figures::*figure) {
        std::ranges::sort(rounds, {}, figure);
        return rounds[rounds.size() / 2].*figure;
    };
    sip_figures result;
    for (double sip_figures::*figure :
         {&sip_figures::resident, &sip_figures::first_register, &sip_figures::options_round_trip,
          &sip_figures::invite_to_ringing, &sip_figures::cpu_per_call})
        result.*figure = median(figure);
    return result;
}

void run()
{
    constexpr auto idle_time = 30s;
    const test::private_network network;

    const double floor = measure_udp_echo();
    constexpr int rounds = 3;
    std::vector<sip_figures> their_rounds;
    std::vector<sip_figures> our_rounds;
    std::vector<sip_figures> crowded_rounds;
    // One pass measures every subject once, which is what lets median_of discard a disturbed pass.
    for (int round = 0; round < rounds; ++round) {
        their_rounds.push_back(measure_sip(start_baresip));
        our_rounds.push_back(measure_sip(start_dolcan));
        crowded_rounds.push_back(measure_sip(start_dolcan_with_18_accounts));
    }
    const sip_figures theirs = median_of(their_rounds);
    const sip_figures ours = median_of(our_rounds);
    const sip_figures crowded = median_of(crowded_rounds);
    const auto [young, old] = measure_ageing(start_dolcan, 10'000);
    const idle_figures idle = measure_idle_phone(idle_time);
    const double key_to_display = measure_key_to_display();
    const double our_code =
        measure_code_size({test::built_program("dolcan"), test::built_program("pvxui")});

    std::puts("| Measure | Ours | baresip | Ratio | Target |\n|---|---|---|---|---|");
    // This row takes its memory from the idle phone, because ours.resident counts only the
    // subject's one process and not pvxui.
    row("Resident memory, idle and registered (`dolcan` plus `pvxui`)", megabytes, idle.resident,
        theirs.resident, 0.7);
    row("Start to first REGISTER", millis, ours.first_register, theirs.first_register, 0.5);
    row("OPTIONS round trip", micros, ours.options_round_trip, theirs.options_round_trip, 1.0);
    row("INVITE to 180, the gateway's round trip included", micros, ours.invite_to_ringing,
        theirs.invite_to_ringing, 1.5);
    row("CPU for a whole call (`dolcan`)", millis, ours.cpu_per_call, theirs.cpu_per_call, 0.6);
    row("Stripped code with its libraries, without the C library", megabytes, our_code,
        measure_code_size(baresip_files()), 0.3);

    std::puts(
        "\n| CPU for a whole call | Then | At first | Ratio | Target |\n|---|---|---|---|---|");
    // In this second table the columns for ours and theirs hold dolcan twice, under load and as
    // the base, so the ratio is its growth: 1.2 allows a fifth more CPU time.
    row("At the 10,000th call", millis, old, young, 1.2);
    row("With 18 accounts", millis, crowded.cpu_per_call, ours.cpu_per_call, 1.2);

    std::printf(
        "\nA bare UDP echo takes %.0f µs. From a key to its display frame takes %.0f µs.\n"
        "In %d idle seconds `dolcan` woke %d times and `pvxui` %d times.\n"
        "baresip carries its own media; our gateway is another process and is not counted.\n",
        floor, key_to_display, static_cast<int>(idle_time.count()), idle.dolcan_wakeups,
        idle.pvxui_wakeups);
}

} // namespace
} // namespace pvx::bench

// A missed target shows only in the table and leaves the exit status at 0. Only an exception from
// a measurement makes it 1.
int main()
{
    try {
        pvx::bench::run();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "The benchmark failed: %s\n", failure.what());
        return 1;
    }
}
