// `pvxsim gateway`: the media gateway of the phone beneath PVX_ROOT. It joins the microphone and
// the earpiece to the channels that call control opens.
//
// Commands: "mute 1", "mute 0", and "dtmf DIGITS" for key tones in the voice path.
#pragma once

#include <string>
#include <vector>

namespace pvx::sim {

/// Listens at each of the board's paths; at /tmp/mg0 when there is none.
int run_gateway(const std::vector<std::string>& paths);

} // namespace pvx::sim
