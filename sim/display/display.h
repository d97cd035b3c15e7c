// `pvxsim display`: the display and keypad server of the phone beneath PVX_ROOT. The newest
// connection has the screen and the keys; when it ends, the one before it has them again.
//
// Commands: "press KEY..." with names such as "menu" or runs of "0123456789*#", and "type TEXT"
// for a field that takes letters (in double quotes where it ends in a blank).
#pragma once

namespace pvx::sim {

int run_display();

} // namespace pvx::sim
