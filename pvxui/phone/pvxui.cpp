#include "phone/pvxui.h"

#include "phone/hook_switch.h"
#include "phone/language.h"
#include "phone/settings.h"
#include "phone/sounds.h"
#include "phone/star_codes.h"
#include "phone/states/dial_tone_sequence.h"
#include "phone/states/levels.h"
#include "phone/states/programmable_keys.h"
#include "phone/states/release.h"

namespace pvx::ui {

pvxui::pvxui() : hardware(read_board())
{
    const auto create = [this](timer& which, milliseconds period, void (*on_expiry)(pvxui&),
                               std::string_view name) {
        which.period = period;
        which.callback = [this, on_expiry] { on_expiry(*this); };
        which.name = name;
    };
    const auto only_runs_out = [](pvxui&) {};

    create(hook.hf_timer, 300ms, hf_timeout, "hf_timeout");
    create(hook.reopen_timer, 1s, reopen_hook_switch, "reopen_hook_switch");
    create(dial.input_timer, 10s, pvxui_to_release_call_state, "pvxui_to_release_call_state");
    create(dial.prefix_dial_timer, stored_seconds("PREFIX_DIAL_TIMER").value_or(30s), drop_prefix,
           "prefix_dial_timeout");
    create(dial.app_dial_timer, 1s, only_runs_out, "app_dial_timeout");
    create(dial.dial_state_tone_timer, 10s, dial_state_tone_timeout, "dial_state_tone_timeout");
    create(star.star_cmd_timer, 30s, only_runs_out, "star_cmd_timeout");
    create(star.calling_star_cmd_timer, 3s, calling_star_cmd_timeout, "calling_star_cmd_timeout");
    create(indication.scri_tone_timer, 900ms, scri_tone_time_out, "scri_tone_time_out");
    create(indication.idle_indication_timer, 1500ms, stop_idle_indication_tone,
           "stop_idle_indication_tone");
    create(set_vol_timer, 1s, set_vol_timeout, "set_vol_timeout");
    create(detect_language_timer, 3s, detect_language_timeout, "detect_language_timeout");
}

} // namespace pvx::ui
