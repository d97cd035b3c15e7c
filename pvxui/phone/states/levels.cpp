#include "phone/states/levels.h"

#include "common/console.h"
#include "common/syscfg.h"
#include "phone/input_limits.h"
#include "phone/records.h"
#include "phone/screen.h"
#include "phone/states/keys.h"
#include "phone/states/states.h"
#include "runtime/log.h"

#include <algorithm>

namespace pvx::ui {
namespace {

enum class step { down = -1, up = 1 };

constexpr char full_block = '\xFF';
constexpr seconds adjusting_time = 2s;

step step_of(std::string_view key, char lowering_key)
{
    return key.starts_with(lowering_key) ? step::down : step::up;
}

/// The level comes from the store, and may be anything.
int stepped(int level, step direction, int highest)
{
    return std::clamp(std::clamp(level, 0, highest) + static_cast<int>(direction), 0, highest);
}

std::string level_bar(const pvxui& ui, int level)
{
    return std::string(level + 1, ui.has_text_lcd() ? '*' : full_block);
}

std::string level_text(const pvxui& ui, std::string_view label, std::string_view bar)
{
    return words_for(ui, format("%s %s", label, bar)).substr(0, max_short_text_length);
}

/// Gives the new level's bar.
std::string change_ring_level(pvxui& ui, step direction)
{
    const int level = stepped(ui.audio.ring_level, direction, max_volume);
    ui.audio.ring_level = level;
    ui.icons.ring_vol_icon(level);
    ui.audio->set_gain(level);
    ui.audio->mute(level == 0 && ui.has_text_lcd() ? mute_mode::ringer : mute_mode::off);
    return level_bar(ui, level);
}

/// Gives the text that shows the new level.
std::string change_volume(pvxui& ui, step direction)
{
    if (ui.audio.ringing) {
        std::string bar = change_ring_level(ui, direction);
        if (ui.has_text_lcd())
            bar.front() = ' ';
        return level_text(ui, translate("RING:"), bar);
    }

    const bool on_handset = ui.offhook && !ui.handfree;
    int& level = on_handset ? ui.audio.handset_level : ui.audio.speaker_level;
    level = stepped(level, direction, max_volume);
    ui.audio->set_gain(level);
    if (on_handset && direction == step::down)
        print("%s: %s handset_vol:%d\n", "set_volume.c", "set_volume_down", level);
    return level_text(ui, on_handset ? translate("HANDSET:") : translate("SPEAKER:"),
                      level_bar(ui, level));
}

void change_volume_on_overlay(pvxui& ui, step direction)
{
    change_channel(ui, display_channel::overlay);
    ui.levels_changed = true;
    ui_client_display2(ui, change_volume(ui, direction));
    start_timer(ui.set_vol_timer);
}

std::string stored_contrast()
{
    std::string level = get_memorydial_record("gray");
    print("gray vol = [%s]\n", level);
    return level;
}

void apply_contrast(pvxui& ui, int level)
{
    if (ui.hardware.model == phone_model::m6307)
        ui.icons.set_glcd_contrast(level);
    else if (ui.audio.has_device)
        ui.audio->set_contrast(level);
    else if (!ui.has_text_lcd())
        dsp_set_lcd_contrast(level);
}

// The audio object holds the levels once it has loaded them; until then the store does.
void change_contrast(pvxui& ui, step direction)
{
    const int darkest = ui.hardware.model == phone_model::m6307 ? 4 : 3;
    const int before =
        ui.audio.ready ? ui.audio.gray : static_cast<int>(to_unsigned(stored_contrast()));
    ui.audio.gray = stepped(before, direction, darkest);
    if (!ui.audio.ready)
        setsyscfg("gray", format("%d", ui.audio.gray));

    apply_contrast(ui, ui.audio.gray);
    ui_client_display(ui,
                      format("%s %s\n", translate("LCD CONTRAST:"), level_bar(ui, ui.audio.gray)));
}

void save_all_levels(const pvxui& ui)
{
    if (ui.audio.ready)
        save_levels(ui.audio);
    else
        syscfg_save();
}

} // namespace

int set_volume(pvxui& ui, std::string_view, std::string_view key)
{
    change_volume_on_overlay(ui, step_of(key, key_left));
    return 0;
}

int belmor_set_volume(pvxui& ui, std::string_view, std::string_view key)
{
    if (ui.has_text_lcd())
        change_volume_on_overlay(ui, step_of(key, key_down));
    return 0;
}

void set_vol_timeout(pvxui& ui)
{
    close_channel(ui, display_channel::overlay);
}

int set_lcd_contrast(pvxui& ui, std::string_view, std::string_view key)
{
    checkpoint();
    if (ui.in_use())
        return 0;
    ui.levels_changed = true;
    if (!ui.has_text_lcd() && (key.starts_with(key_left) || key.starts_with(key_right)))
        change_contrast(ui, step_of(key, key_left));
    enter_state(ui, set_contrast_state, adjusting_time);
    return 0;
}

int set_cid_ring_volume(pvxui& ui, std::string_view, std::string_view key)
{
    if (ui.in_use())
        return 0;
    ui.levels_changed = true;
    if (ui.has_text_lcd()) {
        open_audio(ui.audio);
        const std::string bar = change_ring_level(ui, step_of(key, key_down));
        ui_client_display(ui, level_text(ui, translate("RING:"), bar));
    }
    enter_state(ui, set_contrast_state, adjusting_time);
    return 0;
}

void contrast_esc(pvxui& ui)
{
    save_changed_levels(ui);
    enter_state(ui, idle_state, 0s);
}

void init_lcd_contrast(pvxui& ui)
{
    std::string level = stored_contrast();
    apply_contrast(ui, static_cast<int>(to_unsigned(level)));
    if (!ui.has_text_lcd())
        return;
    if (level.empty()) {
        level = std::to_string(default_text_lcd_contrast);
        setsyscfg("LCD_CONTRAST", level);
        syscfg_save();
    }
    ui_client_set_lcd_contrast(ui, level);
}

void save_changed_levels(pvxui& ui)
{
    if (std::exchange(ui.levels_changed, false))
        save_all_levels(ui);
}

} // namespace pvx::ui
