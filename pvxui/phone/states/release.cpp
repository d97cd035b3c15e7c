#include "phone/states/release.h"

#include "phone/link/send.h"
#include "phone/screen.h"
#include "phone/sounds.h"
#include "phone/states/dial_tone_sequence.h"
#include "phone/states/levels.h"
#include "phone/states/programmable_keys.h"
#include "phone/states/states.h"
#include "runtime/log.h"

namespace pvx::ui {
namespace {

void end_dialling(pvxui& ui)
{
    stop_timer(ui.dial.input_timer);
    stop_dial_state_tone_timer(ui);
    drop_prefix(ui);
    ui.dial.no_dial_tone = false;
    dial_plan_buf_clearup(ui.dial_plan);
}

void end_sound(pvxui& ui)
{
    ui.audio->stop_music();
    ui.audio->play_tone(tone::silence);
    ui.audio->enable_dtmf(false);
    save_changed_levels(ui);
    mute_off(ui);
    route_sound(ui, audio_output::handset);
    ui.icons.speaker_icon(false, ui.audio.ringing);
    ui.handfree = false;
    ui.audio->setfm(1);
}

} // namespace

void idle_clear_call(pvxui& ui)
{
    end_dialling(ui);
    end_sound(ui);
    ui.status.status_text.clear();
    change_channel(ui, display_channel::main);
    enter_state(ui, idle_state, 0s);
}

void pvxui_to_release_call_state(pvxui& ui)
{
    stop_timer(ui.dial.input_timer);
    ui_client_display(ui, translate("CALL END"));
    ui.audio->play_tone(tone::busy);
    enter_state(ui, release_call_state, 20s);
}

void pvxui_clear_call(pvxui& ui)
{
    idle_clear_call(ui);
    ui.audio->clear_dtmf_buf();
    checkpoint();
    hand_up(ui);
}

void pvxui_call_released(pvxui& ui)
{
    mute_off(ui);
    ui.audio->stop_music();
    if (ui.in_use())
        enter_state(ui, awaiting_hangup_state, 10s);
    else
        pvxui_clear_call(ui);
}

} // namespace pvx::ui
