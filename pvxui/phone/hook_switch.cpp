#include "phone/hook_switch.h"

#include "browser/display/ui_state.h"
#include "common/console.h"
#include "phone/link/send.h"
#include "phone/sounds.h"
#include "runtime/log.h"

#include <fcntl.h>

namespace pvx::ui {
namespace {

constexpr std::uint8_t handset_lifted = 'R';
constexpr std::uint8_t handset_down = 'Q';

/// A blinking hold indicator goes first: model 4400 has one LED for both.
void show_in_use(pvxui& ui, bool on)
{
    if (!ui.status.hold_blink)
        ui.leds.set(led_id::inuse, on);
}

void on_handset_lifted(pvxui& ui)
{
    print("HOOK UP \n");
    const bool is_flash = stop_timer(ui.hook.hf_timer);
    ui.offhook = true;
    show_in_use(ui, true);
    ui.icons.set_icon(icon::handset, true);
    print(" hf = %d ;  pvxui->handfree = %d ; \n ", is_flash, ui.handfree);

    if (is_flash) {
        pvxctrl_write(ui, "hf");
    } else if (ui.handfree) {
        route_sound(ui, audio_output::handset);
        ui.handfree = false;
    } else if (ui.status.cable_plugged) {
        pvxctrl_write(ui, "hd");
    }
    ui_client_emit_event(ui, "OnHookFlashUP");
}

void on_handset_down(pvxui& ui)
{
    print("HOOK DOWN \n");
    ui.offhook = false;
    ui.icons.set_icon(icon::handset, false);
    start_timer(ui.hook.hf_timer);
    if (!ui.handfree)
        ui.leds.set(led_id::inuse, false);
    ui_client_emit_event(ui, "OnHookFlashDown");
}

void process_hookflash(pvxui& ui, std::uint8_t report)
{
    ui.leds.turn_on_backlight(30s);
    if (report == handset_lifted)
        on_handset_lifted(ui);
    else if (report == handset_down)
        on_handset_down(ui);
}

void pvxui_hookflash_callback(pvxui& ui, sock_flags flags)
{
    std::uint8_t report = 0;
    const ssize_t count = ui.hook.contact.read({&report, 1});
    if (count > 0) {
        process_hookflash(ui, report);
    } else if (count == 0 || errno != EAGAIN || flags.error) {
        // Such a descriptor is always ready, and would keep the loop turning.
        logsyserr();
        ui.hook.watch.reset();
        ui.hook.contact = {};
        start_timer(ui.hook.reopen_timer);
    }
}

bool can_reach_network(const pvxui& ui)
{
    return ui.status.cable_plugged && ui.status.net_up;
}

void answer_on_speaker(pvxui& ui)
{
    ui.audio->stop_music();
    ui.audio.ringing = false;
    if (can_reach_network(ui)) {
        ui.handfree = true;
        route_sound(ui, audio_output::speaker);
        pvxctrl_write(ui, "hd");
        show_in_use(ui, true);
    }
    if (ui.has_text_lcd())
        ui.audio->mute(mute_mode::off);
}

void toggle_handfree(pvxui& ui)
{
    ui.handfree = !ui.handfree;
    if (ui.handfree && !can_reach_network(ui))
        return;
    route_sound(ui, ui.handfree ? audio_output::speaker : audio_output::handset);
    if (!ui.offhook)
        pvxctrl_write(ui, ui.handfree ? "hd" : "hu");
    show_in_use(ui, ui.handfree);
}

} // namespace

bool open_hook_switch(pvxui& ui)
{
    ui.hook.contact = device::open(hook_switch_path, O_RDONLY | O_NONBLOCK);
    if (!ui.hook.contact)
        return false;
    ui.hook.watch = register_sock(ui.hook.contact.fd(), POLLIN,
                                  [&ui](sock_flags flags) { pvxui_hookflash_callback(ui, flags); });
    return true;
}

void reopen_hook_switch(pvxui& ui)
{
    if (!open_hook_switch(ui))
        start_timer(ui.hook.reopen_timer);
}

void hf_timeout(pvxui& ui)
{
    if (ui.handfree)
        return;
    route_sound(ui, audio_output::handset);
    hand_up(ui);
}

void skkey_press(pvxui& ui)
{
    if (ui.audio.ringing)
        answer_on_speaker(ui);
    else
        toggle_handfree(ui);
}

void use_speaker_if_on_hook(pvxui& ui)
{
    if (ui.in_use())
        return;
    route_sound(ui, audio_output::speaker);
    ui.handfree = true;
}

} // namespace pvx::ui
