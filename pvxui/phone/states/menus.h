// The keys that open the phone's menus, which are pages of its web server.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

constexpr std::string_view unanswered_calls_page =
    "127.0.0.1:80/pages/record/unanswered-calls2.xml";
constexpr std::string_view received_calls_page = "127.0.0.1:80/pages/record/received-calls2.xml";
constexpr std::string_view outgoing_calls_page = "127.0.0.1:80/pages/record/outgoing-calls2.xml";
constexpr std::string_view phonebook_page = "127.0.0.1:80/pages/phonebook/phonebook.xml";

void pvxui_main_menu(pvxui& ui);

/// The menu for a line that is in use.
void pvxui_main_menu2(pvxui& ui);

int up_down_key_in_idle_state(pvxui& ui, std::string_view event, std::string_view key);
int handle_calllist_or_phonebook(pvxui& ui, std::string_view event, std::string_view key);

void mainmenu_updown(pvxui& ui);
void mainmenu_esc(pvxui& ui);

} // namespace pvx::ui
