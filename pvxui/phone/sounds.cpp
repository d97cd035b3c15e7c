#include "phone/sounds.h"

#include "common/console.h"
#include "common/syscfg.h"
#include "phone/indicators.h"
#include "phone/link/send.h"
#include "phone/settings.h"
#include "phone/states/levels.h"

namespace pvx::ui {
namespace {

constexpr milliseconds ring_blink_period = 100ms;

std::string get_default_ring()
{
    const int type = to_int(syscfg_text("RING_TYPE"));
    return type >= 1 && type <= 3 ? format("/usr/au/alarm%d.au", type) : "/usr/au/alarm.au";
}

std::string ring_file(std::string_view pattern)
{
    if (pattern == "2" || pattern == "3" || pattern == "4")
        return format("/usr/au/alarm%d.au", to_int(pattern) - 1);
    return get_default_ring();
}

void play_ring(pvxui& ui, std::string_view file)
{
    route_sound(ui, audio_output::ring);
    ui.audio.ringing = true;
    ui.audio->play_music(file);
}

void ring_for_call(pvxui& ui, std::string_view pattern)
{
    ui.leds.network_led_blink(network_blink::fast);
    setsyscfg("RING_SELECT_DISABLE", "1");
    if (do_not_disturb(ui)) {
        hand_up(ui);
        return;
    }
    prepare_sound(ui);
    ui.audio->play_tone(tone::silence);
    if (ui.audio.ring_level == 0)
        return;
    play_ring(ui, ring_file(pattern));
    blink_inuse_led(ui, ring_blink_period);
}

/// Whether the change of port has made the backend forget a mute.
bool set_output_drops_mute(pvxui& ui, audio_output output)
{
    const bool was_muted = ui.audio.user_mute;
    pvxui_set_output(ui.audio, output);
    return was_muted && !ui.audio.user_mute;
}

/// The phone's own reminder must not open the microphone to a call that nobody has taken yet.
void route_reminder(pvxui& ui, audio_output output)
{
    if (set_output_drops_mute(ui, output))
        mute_unattended_call(ui);
}

} // namespace

void route_sound(pvxui& ui, audio_output output)
{
    if (set_output_drops_mute(ui, output))
        set_user_mute(ui, false);
}

void set_user_mute(pvxui& ui, bool on)
{
    ui.audio.user_mute = on;
    ui.icons.mute_icon(on, ui.status.hold_blink);
    ui.audio->mute(on ? mute_mode::microphone : mute_mode::off);
}

void mute_off(pvxui& ui)
{
    if (ui.audio.user_mute)
        set_user_mute(ui, false);
}

void mute_unattended_call(pvxui& ui)
{
    ui.audio.user_mute = true;
    ui.audio->mute(mute_mode::microphone);
}

void restart_tone(pvxui& ui, tone which)
{
    ui.audio->play_tone(tone::silence);
    ui.audio->play_tone(which);
}

void prepare_sound(pvxui& ui)
{
    open_audio(ui.audio);
    if (timer_is_armed(ui.indication.idle_indication_timer))
        stop_idle_indication_tone(ui);
}

void handle_rg_info(pvxui& ui, std::string_view pattern)
{
    open_audio(ui.audio);
    if (pattern == "off") {
        ui.audio.ring_level = 0;
    } else if (pattern == "cal") {
        if (const auto level = getsyscfg("ring"))
            ui.audio.ring_level =
                static_cast<int>(std::min<std::uint32_t>(to_unsigned(*level), max_volume));
        play_ring(ui, get_default_ring());
    } else {
        ring_for_call(ui, pattern);
    }
}

void stop_signals(pvxui& ui)
{
    prepare_sound(ui);
    ui.leds.network_led_blink(network_blink::fast_ends);
    ui.audio->play_tone(tone::silence);
    ui.audio->stop_music();
    ui.audio.ringing = false;
    show_handfree(ui);
    save_changed_levels(ui);
    route_sound(ui, ui.handfree ? audio_output::speaker : audio_output::handset);
    ui.audio->clear_dtmf_buf();
    restore_inuse_led(ui);
}

void scri_gen_indication_tone(pvxui& ui)
{
    print(" pvxui->audio->tone =%d \n ", ui.audio.current_tone);
    if (ui.audio.current_tone != tone::silence) {
        ui.indication.scri_saved_tone = ui.audio.current_tone;
        start_timer(ui.indication.scri_tone_timer);
    }
    print(" SCRI gen indication tone \n ");
    restart_tone(ui, flagged(tone::indication));
}

void scri_tone_time_out(pvxui& ui)
{
    const tone saved = ui.indication.scri_saved_tone;
    if (flagged(saved) != flagged(tone::indication) && ui.audio.current_tone != tone::silence)
        restart_tone(ui, saved);
}

void idle_gen_indication_tone(pvxui& ui)
{
    route_reminder(ui, audio_output::speaker);
    restart_tone(ui, tone::indication);
    start_timer(ui.indication.idle_indication_timer);
}

void stop_idle_indication_tone(pvxui& ui)
{
    print(" stop idle indication tone \n ");
    stop_timer(ui.indication.idle_indication_timer);
    ui.audio->play_tone(tone::silence);
    if (!ui.handfree)
        route_reminder(ui, audio_output::handset);
}

void play_key_feedback(pvxui& ui, char key)
{
    ui.audio.inband_dtmf = false;
    ui.audio->play_dtmf(key);
}

} // namespace pvx::ui
