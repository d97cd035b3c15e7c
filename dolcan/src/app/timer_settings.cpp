#include "app/timer_settings.h"

#include "common/syscfg.h"
#include "kernel/log.h"
#include "model/settings.h"
#include "sipstack/stack_settings.h"

#include <limits>

namespace pvx::dolcan {
namespace {

struct stored_time {
    std::string_view key;
    milliseconds unit;
    milliseconds least;
    milliseconds most;
    milliseconds fallback; // for a value out of range
};

constexpr milliseconds longest{std::numeric_limits<int>::max()};

constexpr stored_time t1_key{"RETRANSMIT_T1", 1ms, 200ms, 2s, 500ms};
constexpr stored_time t2_key{"RETRANSMIT_T2", 1ms, 2s, 8s, 4s};
constexpr stored_time non_invite_key{"NON_INVITE_TS_EXP", 1s, 2s, 180s, 32s};
constexpr stored_time invite_key{"INVITE_TS_EXP", 1s, 5s, 360s, 180s};
constexpr stored_time unanswer_key{"UNANSWER_EXP", 1s, 32s, 600s, 32s};
constexpr stored_time forward_key{"UNANSWER_FW_EXP", 1s, 5s, 600s, 30s};
constexpr stored_time caller_drop_key{"CALLEE_UNANSWER_EXP", 1s, 16s, longest, 0s};
constexpr stored_time keepalive_key{"SIP_KEEPALIVE_INTERVAL", 1s, 1s, 600s, 10s};

milliseconds read_time(const stored_time& time, milliseconds when_unset)
{
    const std::string text = syscfg_text(time.key);
    if (text.empty())
        return when_unset;
    const milliseconds value = to_unsigned(text) * time.unit;
    return value < time.least || value > time.most ? time.fallback : value;
}

} // namespace

void set_osip_default_value()
{
    constexpr milliseconds unchanged{-1};
    const milliseconds t1 = read_time(t1_key, unchanged);
    const milliseconds t2 = read_time(t2_key, unchanged);
    const milliseconds non_invite_ts = read_time(non_invite_key, unchanged);
    const milliseconds invite_ts = read_time(invite_key, unchanged);
    settings.unanswer_exp = read_time(unanswer_key, settings.unanswer_exp);
    settings.unanswer_fw_exp = read_time(forward_key, settings.unanswer_fw_exp);
    settings.gi_caller_drop_call_exp = read_time(caller_drop_key, settings.gi_caller_drop_call_exp);

    log_info("t1=%d t2=%d iv_ts=%d non_iv_ts=%d unanswer_exp=%d", t1.count(), t2.count(),
             invite_ts.count(), non_invite_ts.count(), settings.unanswer_exp.count());
    set_osip_timer_value(t1, t2, non_invite_ts, invite_ts);
    set_osip_pound_as_alphanum(syscfg_flag("SIP_MSG_POUND_AS_POUND"));
    settings.keepalive_exp =
        duration_cast<seconds>(read_time(keepalive_key, settings.keepalive_exp));
}

} // namespace pvx::dolcan
