#include "phone/audio/audio.h"

#include "common/syscfg.h"
#include "common/text.h"
#include "phone/audio/dsp.h"
#include "phone/audio/ep7211.h"
#include "phone/panel/gpio.h"
#include "phone/records.h"
#include "runtime/log.h"

namespace pvx::ui {
namespace {

constexpr auto player_start_time = 2s;
constexpr int max_stored_gray = 9; // the text display takes one digit

int stored_level(std::string_view key, int fallback, int highest = max_volume)
{
    const std::string text = get_memorydial_record(key);
    return text.empty() ? fallback
                        : static_cast<int>(std::min<std::uint32_t>(to_unsigned(text), highest));
}

std::string_view level_key(audio_output output)
{
    constexpr std::string_view keys[] = {"handset", "speaker", "ring"};
    return keys[static_cast<std::size_t>(output)];
}

} // namespace

bool open_audio(audio& au)
{
    if (au.has_device)
        return true;

    // Only the first attempt waits for the player, or a board without one would stall at each key.
    const bool first_attempt = !std::exchange(au.ready, true);
    auto backend = dsp_init(au, first_attempt ? player_start_time : 0s);
    if (!backend)
        backend = ep7211_init();

    if (backend) {
        au.ops = std::move(backend);
        au.has_device = true;
        au.user_mute = false;
        au.ringing = false;
        au->enable_dtmf(true);
    } else {
        logsyserr();
    }
    if (au.has_device || first_attempt) {
        get_settings(au);
        au.inband_dtmf = syscfg_flag("INBAND_DTMF");
    }
    return au.has_device;
}

void pvxui_set_output(audio& au, audio_output output)
{
    if (!au.ready || au.ringing)
        return;
    au->set_port(output == audio_output::handset ? audio_port::handset : audio_port::speaker);
    setvolume(au, output);
    if (output == audio_output::ring)
        au.icons.ring_vol_icon(au.ring_level);
    else
        au.icons.speaker_icon(output == audio_output::speaker, au.ringing);
}

void setvolume(audio& au, audio_output output)
{
    au->set_gain(stored_level(level_key(output), default_volume));
}

void get_settings(audio& au)
{
    // A level that was never stored acts as its default, so that is also what is later saved.
    const bool text_lcd = au.hardware.lcd_type == lcd_kind::type3;
    au.speaker_level = stored_level("speaker", default_volume);
    au.handset_level = stored_level("handset", default_volume);
    au.ring_level = stored_level("ring", 1);
    au.gray = stored_level("gray", text_lcd ? default_text_lcd_contrast : 0, max_stored_gray);

    au.icons.ring_vol_icon(au.ring_level);
    if (!text_lcd)
        au->set_contrast(au.gray);
}

void save_levels(const audio& au)
{
    save_volume_and_gray(au.speaker_level, au.handset_level, au.ring_level, au.gray);
}

bool dsp_set_lcd_contrast(int level)
{
    return set_contrast_pins(10, 11, level);
}

} // namespace pvx::ui
