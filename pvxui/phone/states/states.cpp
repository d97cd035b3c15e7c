#include "phone/states/states.h"

#include "phone/hook_switch.h"
#include "phone/link/send.h"
#include "phone/states/awaiting_input.h"
#include "phone/states/dial_tone_sequence.h"
#include "phone/states/dialling.h"
#include "phone/states/idle.h"
#include "phone/states/idle_screen.h"
#include "phone/states/in_call.h"
#include "phone/states/levels.h"
#include "phone/states/menus.h"
#include "phone/states/programmable_keys.h"
#include "phone/states/release.h"

namespace pvx::ui {
namespace {

using row = ui_state_event<pvxui>;

void ignore(pvxui&) {}

// clang-format off
constexpr row startup_rows[] = {
    {"OnEnterKeyPress",     ignore},
    {"OnEnterKeyUp",        ignore},
    {"OnMenuKeyPress",      pvxui_main_menu},
    {"OnTimedOut",          startup_update_time},
    {"OnLRKeyPress",        set_lcd_contrast},
};

constexpr row idle_rows[] = {
    {"OnDialOut",           pvxui_start_dial},
    {"OnSKeyPress",         skkey_press},
    {"OnIncomingCall",      pvxui_handle_incoming_call},
    {"OnEnterKeyPress",     enter_key_press_in_idle_state},
    {"OnPoundKeyPress",     pound_key_press_in_idle_state},
    {"OnKeyPress",          key_press_in_idle_state},
    {"OnUpDownKeyPress",    up_down_key_in_idle_state},
    {"OnPhonebookKeyPress", handle_calllist_or_phonebook},
    {"OnMenuKeyPress",      pvxui_main_menu},
    {"OnTimedOut",          pvxui_update_time},
    {"OnIdle",              pvxui_update_time},
    {"OnLRKeyPress",        set_lcd_contrast},
    {"OnDisplay",           pvxui_display_text},
    {"OnAppDial",           pvxui_app_dial},
    {"OnRedialKeyPress",    redial_key_press_in_idle_state},
    {"OnMessageKeyPress",   programmable_key_in_idle_state},
    {"OnHoldKeyPress",      programmable_key_in_idle_state},
    {"OnCancelKeyPress",    programmable_key_in_idle_state},
    {"OnTransferKeyPress",  programmable_key_in_idle_state},
    {"OnVoiceMailKeyPress", programmable_key_in_idle_state},
    {"OnConfKeyPress",      programmable_key_in_idle_state},
    {"OnForwardKeyPress",   programmable_key_in_idle_state},
};

constexpr row awaiting_input_rows[] = {
    {"OnIdle",              idle_clear_call},
    {"OnKeyPress",          pvxui_key_pressing},
    {"OnInput",             oninput_in_awaiting_input_state},
    {"OnEnterKeyPress",     enterkey_press_in_input_state},
    {"OnPoundKeyPress",     pound_key_press_in_awaiting_input_state},
    {"OnAppDial",           pvxui_app_dial},
    {"OnESCKeyPress",       dial_esc_key},
    {"OnTimedOut",          awaiting_input_state_timeout},
    {"ETH0UnLink",          hand_up},
    {"OnSKeyPress",         sk_key_press_in_dial_state},
    {"OnUpDownKeyPress",    handle_calllist_or_phonebook},
    {"OnMenuKeyPress",      pvxui_main_menu2},
    {"OnLRKeyPress",        pvxui_lr_key_press_in_dial},
    {"OnFlashKeyDown",      pvxui_send_key},
    {"OnUpdateCallInfo",    pvxui_update_call_info},
    {"OnIncomingCall",      pvxui_handle_incoming_call},
    {"OnDisplay",           pvxui_display_text},
    {"OnTransferKeyPress",  programmable_key_in_dial_state},
    {"OnHoldKeyPress",      programmable_key_in_dial_state},
    {"OnFlashKeyPress",     pvxui_send_key},
    {"OnMessageKeyPress",   programmable_key_in_dial_state},
    {"OnRedialKeyPress",    pvxui_redial},
    {"OnCancelKeyPress",    f1_key_pressing_in_dial},
    {"OnHookFlashUP",       hookflash_up_in_dial_state},
    {"OnVoiceMailKeyPress", programmable_key_in_dial_state},
    {"OnConfKeyPress",      programmable_key_in_dial_state},
    {"OnForwardKeyPress",   programmable_key_in_dial_state},
    {"OnDialTone",          on_dial_tone_in_dial_state},
};

constexpr row awaiting_dialout_rows[] = {
    {"OnIdle",              idle_clear_call},
    {"OnESCKeyPress",       dial_esc_key},
    {"OnTimedOut",          time_to_dialout},
    {"ETH0UnLink",          hand_up},
    {"OnSKeyPress",         sk_key_press_in_dial_state},
    {"OnIncomingCall",      pvxui_handle_incoming_call},
    {"OnDisplay",           pvxui_display_text},
    {"OnCancelKeyPress",    f1_key_pressing_in_dial},
};

constexpr row in_calling_rows[] = {
    {"OnMenuKeyPress",      pvxui_main_menu2},
    {"OnIdle",              idle_clear_call},
    {"OnTimedOut",          pvxui_update_call_time},
    {"OnSKeyPress",         skkey_press},
    {"OnMuteKeyPress",      mutekey_pressed},
    {"OnLRKeyPress",        set_volume},
    {"OnUpDownKeyPress",    belmor_set_volume},
    {"OnKeyPress",          dtmf_key_press},
    {"OnPoundKeyPress",     dtmf_key_press},
    {"OnEnterKeyPress",     pvxui_send_key},
    {"OnMessageKeyPress",   programmable_key_in_calling_state},
    {"OnTransferKeyPress",  programmable_key_in_calling_state},
    {"OnHoldKeyPress",      programmable_key_in_calling_state},
    {"OnFlashKeyPress",     pvxui_send_key},
    {"OnDisplay",           pvxui_display_text},
    {"OnDialOut",           pvxui_start_dial},
    {"OnUpdateCallInfo",    pvxui_update_call_info},
    {"OnIncomingCall",      pvxui_handle_incoming_call},
    {"ETH0UnLink",          hand_up},
    {"OnCancelKeyPress",    programmable_key_in_calling_state},
    {"OnVoiceMailKeyPress", programmable_key_in_calling_state},
    {"OnConfKeyPress",      programmable_key_in_calling_state},
    {"OnForwardKeyPress",   programmable_key_in_calling_state},
};

constexpr row release_call_rows[] = {
    {"OnDialOut",           pvxui_start_dial},
    {"OnSKeyPress",         skkey_press},
    {"OnIncomingCall",      pvxui_handle_incoming_call},
    {"OnMenuKeyPress",      pvxui_main_menu},
    {"OnTimedOut",          pvxui_clear_call},
    {"OnIdle",              pvxui_clear_call},
    {"OnDisplay",           pvxui_display_text},
    {"OnAppDial",           pvxui_app_dial},
};

constexpr row awaiting_hangup_rows[] = {
    {"OnHookFlashDown",     pvxui_clear_call},
    {"OnSKeyPress",         skkey_press},
    {"OnTimedOut",          pvxui_clear_call},
};

constexpr row set_contrast_rows[] = {
    {"OnDialOut",           pvxui_start_dial},
    {"OnSKeyPress",         skkey_press},
    {"OnIncomingCall",      pvxui_handle_incoming_call},
    {"OnLRKeyPress",        set_lcd_contrast},
    {"OnUpDownKeyPress",    set_cid_ring_volume},
    {"OnESCKeyPress",       contrast_esc},
    {"OnTimedOut",          contrast_esc},
    {"OnFlashKeyDown",      pvxui_send_key},
    {"OnDisplay",           pvxui_display_text},
};

constexpr row show_mainmenu_rows[] = {
    {"OnMenuChoice",        ignore},
    {"OnKeyPress",          ignore},
    {"OnESCKeyPress",       mainmenu_esc},
    {"OnUpDownKeyPress",    mainmenu_updown},
    {"OnTimedOut",          mainmenu_esc},
};
// clang-format on

} // namespace

const phone_state startup_state{"START UP", startup_rows};
const phone_state idle_state{"IDLE", idle_rows};
const phone_state awaiting_input_state{"AWAITING INPUT", awaiting_input_rows};
const phone_state awaiting_dialout_state{"AWAITING DIALOUT", awaiting_dialout_rows};
const phone_state in_calling_state{"IN CALLING STATE", in_calling_rows};
const phone_state release_call_state{"RELEASE CALL", release_call_rows};
const phone_state awaiting_hangup_state{"AWAITING HANGUP", awaiting_hangup_rows};
const phone_state set_contrast_state{"SET LCD CONTRAST", set_contrast_rows};
const phone_state show_mainmenu_state{"SHOW MAIN MENU", show_mainmenu_rows};

void enter_state(pvxui& ui, const phone_state& state, ui_timeout timeout)
{
    ui_client_load_state(ui, state.name, state.rows, timeout);
}

} // namespace pvx::ui
