// The commands behind the star codes, and the entries that some of them open. They are few and
// short, and block the loop while they beep or show their result.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

// These show and speak a number, which Enter then dials.
void pvxui_get_ip_addr(pvxui& ui, std::string_view interface);
void pvxui_get_phone_num(pvxui& ui, std::string_view);
void pvxui_get_last_num(pvxui& ui, std::string_view url);

void pvxui_dial_last_num(pvxui& ui, std::string_view url);
void start_command_send_to_pvx(pvxui& ui, std::string_view command);

// The value is "1" or "0".
void set_do_not_disturb(pvxui& ui, std::string_view value);
void set_hide_all_cid(pvxui& ui, std::string_view value);
void set_hide_next_cid(pvxui& ui, std::string_view value);

/// The factory's network settings.
void reset_cfg(pvxui& ui, std::string_view);

/// Erases the whole configuration and reboots.
void reset_syscfg(pvxui& ui, std::string_view);

/// The next entry is the interface's fixed address, with '*' for the dots.
void pvxui_set_ip_addr(pvxui& ui, std::string_view interface);
bool awaits_address(const pvxui& ui);

/// The keys are all that were typed, the code included.
bool enter_address(pvxui& ui, std::string_view keys);
bool set_ipaddr_in_idle_state(pvxui& ui);

/// The next entry is a position in the phone book.
void start_cmd_get_phonebook_num(pvxui& ui, std::string_view);
bool dial_phonebook_entry(pvxui& ui, std::string_view keys);

} // namespace pvx::ui
