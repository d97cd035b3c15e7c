#include "phone/startup.h"

#include "browser/http/url.h"
#include "common/console.h"
#include "common/syscfg.h"
#include "phone/board_services.h"
#include "phone/hook_switch.h"
#include "phone/language.h"
#include "phone/link/receive.h"
#include "phone/phone_book.h"
#include "phone/settings.h"
#include "phone/star_codes.h"
#include "phone/states/levels.h"
#include "phone/states/states.h"
#include "runtime/log.h"

#include <csignal>

namespace pvx::ui {
namespace {

constexpr int default_daytime_type = 0;
constexpr int slovenian_daytime_type = 1;

bool open_display(pvxui& ui)
{
    return ui_client_open(ui);
}

bool open_icons(pvxui& ui)
{
    return ui.has_text_lcd() || ui.icons.open();
}

struct startup_step {
    std::string_view what;
    bool (*open)(pvxui&);
};

constexpr startup_step startup_steps[] = {
    {"/tmp/uisvr.0", open_display},   {control_socket_path, open_control_socket},
    {info_pipe_path, open_info_pipe}, {hook_switch_path, open_hook_switch},
    {"/dev/glcd", open_icons},
};

void init_pvxui_struct(pvxui& ui)
{
    ui.options.hide_all_cid = syscfg_flag("DISABLE_ALL_CID");
    ui.options.dnd = syscfg_flag("ENABLE_DO_NOT_DISTURB");
    if (syscfg_flag("USEPPPOE"))
        ui.status.pppoe_link = false;
    set_default(ui);
    init_language(ui);
    init_mgw_prefix(ui);

    ui.browser = browser_create(local_web_host, local_web_port);
    browser_filter_exit(*ui.browser);
}

void init_panel(pvxui& ui)
{
    if (!ui.has_text_lcd()) {
        ui.icons.flash_service_bars();
        ui.leds.turn_on_backlight(60s);
    }
    if (ui.hardware.has_status_leds())
        ui.leds.set(led_id::network, true);
    init_lcd_contrast(ui);

    ui_client_set_daytime_type(ui, default_daytime_type);
    if (uses_slovenian_daytime(ui))
        ui_client_set_daytime_type(ui, slovenian_daytime_type);
}

} // namespace

bool pvxui_init(pvxui& ui)
{
    init_pvxui_struct(ui);
    for (const startup_step& step : startup_steps) {
        if (!step.open(ui)) {
            logfail();
            print_error("pvxui: cannot open %s: %m\n", step.what);
            return false;
        }
    }

    // The platform starts call control again, whose first message then tells us where it is.
    killall("pvx", SIGTERM);
    killall("dolcan", SIGTERM);

    init_panel(ui);
    reload_star_cmd(ui);
    init_phonebook(phonebook_path, max_phonebook_entries);
    ui.dial_plan = create_dial_plan();
    enter_state(ui, idle_state, 0s);
    return true;
}

void read_command_line(pvxui& ui, std::span<const std::string_view> arguments)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const bool is_prefix = arguments[i] == "-p" || arguments[i] == "--prefix";
        if (is_prefix && i + 1 < arguments.size()) {
            set_lan_phone_subnet(ui, arguments[++i]);
            print_error("pvxui: prefix=\"%s\"\n", ui.options.lan_phone_subnet);
        } else {
            print_error("invalid parameter: %s\n", arguments[i]);
        }
    }
}

} // namespace pvx::ui
