// The measurements. Times are in microseconds and sizes in bytes; each figure is a median.
#pragma once

#include "bench/subjects.h"

namespace pvx::bench {

using subject_maker = std::unique_ptr<subject> (*)();

struct sip_figures {
    double resident = 0; // idle and registered
    double first_register = 0;
    double options_round_trip = 0;
    double invite_to_ringing = 0;
    double cpu_per_call = 0;
};

sip_figures measure_sip(subject_maker start);

/// The CPU time of a call among the first, and once so many have been made, in one process.
std::pair<double, double> measure_ageing(subject_maker start, int calls);

/// The round trip of an OPTIONS request through a process that only sends it back.
double measure_udp_echo();

struct idle_figures {
    double resident = 0;
    int dolcan_wakeups = 0;
    int pvxui_wakeups = 0;
};

/// dolcan and pvxui of a whole phone that is registered and left alone for so long.
idle_figures measure_idle_phone(seconds time);

/// From a key's frame to the display frame that it causes, in pvxui.
double measure_key_to_display();

/// The stripped files and every library that they need but the C library.
double measure_code_size(const test::arguments& files);

} // namespace pvx::bench
