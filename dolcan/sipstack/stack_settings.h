// What the phone can set in the SIP stack beyond the library's fixed ways.
#pragma once

#include "common/clock.h"

namespace pvx::dolcan {

struct sip_stack_settings {
    milliseconds retransmit_t1 = 500ms;   // the first retransmission interval
    milliseconds retransmit_t2 = 4s;      // the longest, for requests other than INVITE
    milliseconds invite_ts_exp = 32s;     // timer B
    milliseconds non_invite_ts_exp = 32s; // timer F
    bool osip_pound_as_alphanum = false;  // '#' is not escaped in URIs
};

extern sip_stack_settings stack_settings;

/// Each time above 0 replaces its setting, for transactions made from now on.
void set_osip_timer_value(milliseconds t1, milliseconds t2, milliseconds non_invite_ts,
                          milliseconds invite_ts);

/// Can only switch on.
void set_osip_pound_as_alphanum(bool on);

} // namespace pvx::dolcan
