/*
 * Holds the one set of stack settings that every transaction shares, and the functions that change
 * it.
 */
#include "sipstack/stack_settings.h"

#include "common/console.h"

namespace pvx::dolcan {

sip_stack_settings stack_settings;

void set_osip_timer_value(milliseconds t1, milliseconds t2, milliseconds non_invite_ts,
                          milliseconds invite_ts)
{
    const auto update = [](milliseconds& setting, milliseconds value) {
        // A time of 0 or less keeps the setting, so 1 s for t1 and 0 for the rest changes T1
        // alone. The value now in force is returned for printing.
        if (value > 0ms)
            setting = value;
        return setting.count();
    };
    print("t1=%d t2=%d iv_ts=%d non_iv_ts=%d\n", update(stack_settings.retransmit_t1, t1),
          update(stack_settings.retransmit_t2, t2), update(stack_settings.invite_ts_exp, invite_ts),
          update(stack_settings.non_invite_ts_exp, non_invite_ts));
}

void set_osip_pound_as_alphanum(bool on)
{
    if (on)
        stack_settings.osip_pound_as_alphanum = true;
}

} // namespace pvx::dolcan
