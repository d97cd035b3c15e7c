#include "phone/states/menus.h"

#include "phone/screen.h"
#include "phone/states/keys.h"
#include "phone/states/levels.h"
#include "phone/states/states.h"

namespace pvx::ui {

void pvxui_main_menu(pvxui& ui)
{
    show_page(ui, "127.0.0.1:80/pages/pvxui/main.xml");
}

void pvxui_main_menu2(pvxui& ui)
{
    show_page(ui, "127.0.0.1:80/pages/pvxui/main2.xml");
}

int up_down_key_in_idle_state(pvxui& ui, std::string_view, std::string_view key)
{
    show_page(ui, key.starts_with(key_up) ? unanswered_calls_page : received_calls_page);
    return 0;
}

int handle_calllist_or_phonebook(pvxui& ui, std::string_view event, std::string_view key)
{
    const auto is = [key](char wanted) { return key.starts_with(wanted); };

    if (ui.has_text_lcd()) {
        if (is(key_phonebook))
            show_page(ui, phonebook_page);
        else if (is(key_up) || is(key_down))
            belmor_set_volume(ui, event, key);
    } else if (is(key_down)) {
        show_page(ui, received_calls_page);
    } else if (is(key_up) || (is(key_phonebook) && ui.hardware.model == phone_model::m6307)) {
        show_page(ui, phonebook_page);
    } else if (is(key_pound) || is(key_enter)) {
        show_page(ui, outgoing_calls_page);
    }
    return 0;
}

void mainmenu_updown(pvxui& ui)
{
    enter_state(ui, show_mainmenu_state, 15s);
}

void mainmenu_esc(pvxui& ui)
{
    ui_client_close(ui);
}

} // namespace pvx::ui
