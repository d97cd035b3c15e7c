#include "phone/states/dial_tone_sequence.h"

#include "common/syscfg.h"
#include "phone/link/send.h"
#include "phone/settings.h"
#include "phone/sounds.h"
#include "runtime/log.h"

namespace pvx::ui {
namespace {

constexpr int last_step = 3;
constexpr seconds default_step_time = 10s;
constexpr tone default_step_tone{113};

seconds get_expire(int step)
{
    const seconds time = stored_seconds(format("DIAL_MODE_EXPIRE%d", step)).value_or(0s);
    return time < 1s ? default_step_time : time;
}

tone get_tone_mode(int step)
{
    const std::string text = syscfg_text(format("DIAL_MODE_TONE%d", step));
    const auto number = static_cast<std::int32_t>(to_unsigned(text));
    return text.empty() || number < 0 ? default_step_tone : static_cast<tone>(number);
}

void begin_step(dial_state& dial, int step)
{
    dial.dial_state_tone = step;
    dial.dial_state_tone_timer.period = get_expire(step);
    start_timer(dial.dial_state_tone_timer);
}

void start_dial_state_tone(pvxui& ui)
{
    stop_timer(ui.dial.input_timer);
    begin_step(ui.dial, 1);
}

} // namespace

void on_dial_tone_in_dial_state(pvxui& ui)
{
    if (syscfg_flag("UI_OPMODE"))
        start_dial_state_tone(ui);
}

void dial_state_tone_timeout(pvxui& ui)
{
    const int step = ui.dial.dial_state_tone;
    dlog("%s():  pvxui->dial_state_tone =%d", __func__, step);
    if (step < last_step) {
        restart_tone(ui, get_tone_mode(step + 1));
        begin_step(ui.dial, step + 1);
    } else {
        stop_dial_state_tone_timer(ui);
        ui.audio->play_tone(tone::silence);
        hand_up(ui);
    }
}

void stop_dial_state_tone_timer(pvxui& ui)
{
    ui.dial.dial_state_tone = 0;
    stop_timer(ui.dial.dial_state_tone_timer);
}

} // namespace pvx::ui
