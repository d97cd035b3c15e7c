#include "phone/settings.h"

#include "common/syscfg.h"
#include "phone/input_limits.h"
#include "phone/screen.h"

#include <cstdlib>

namespace pvx::ui {
namespace {

constexpr std::size_t max_subnet_length = 31;
constexpr seconds default_auto_dial_time = 5s;

struct vendor_title {
    std::string_view id;
    vendor_id kind;
    std::string_view line;
};

constexpr vendor_title default_vendor{"", vendor_id::none, "     CALM VOICE"};
constexpr vendor_title vendor_titles[] = {
    {"kro", vendor_id::kro, "     KRO Telecom"},
    {"mela", vendor_id::mela, "     Mela 418QRT"},
    {"quel", vendor_id::quel, "      Zezuridaz"},
};

const vendor_title& find_vendor(std::string_view id)
{
    for (const vendor_title& vendor : vendor_titles) {
        if (vendor.id == id)
            return vendor;
    }
    return default_vendor;
}

/// The text, cut to the line, with its middle in the line's middle or half a column before.
std::string centred(std::string_view text, std::size_t columns)
{
    const std::string line = bounded(text, columns);
    const std::size_t half = std::min((line.size() + 1) / 2, columns / 2);
    return std::string(columns / 2 - half, ' ') + line;
}

seconds stored_auto_dial_time(seconds shortest)
{
    const seconds time = stored_seconds("AUTO_DIAL_TIME").value_or(0s);
    return time < shortest ? default_auto_dial_time : time;
}

} // namespace

board read_board()
{
    board found;
    const std::string model = syscfg_text("MODEL");
    if (model == "6307")
        found.model = phone_model::m6307;
    else if (model == "RX4400")
        found.model = phone_model::rx4400;

    const std::string lcd = syscfg_text("LCD");
    if (lcd == "1")
        found.lcd_type = lcd_kind::type1;
    else if (lcd == "3" || lcd == "4")
        found.lcd_type = lcd_kind::type3;
    return found;
}

void set_default(pvxui& ui)
{
    set_title(ui);
    set_vendor(ui);
    ui.idle.tz_hours = set_timezone();
}

void set_title(pvxui& ui)
{
    const auto title = getsyscfg("TITLE_ON_LCD");
    if (!title || (title->empty() && ui.has_text_lcd()))
        ui.idle.title.clear();
    else
        ui.idle.title = centred(*title, ui.has_text_lcd() ? text_lcd_columns : graphic_lcd_columns);
}

void set_vendor(pvxui& ui)
{
    const vendor_title& vendor = find_vendor(syscfg_text("VENID"));
    const std::string own_line = syscfg_text("VENDOR");
    ui.idle.vendor_kind = vendor.kind;
    ui.idle.vendor =
        own_line.empty() ? std::string(vendor.line) : centred(own_line, graphic_lcd_columns);
}

std::chrono::hours set_timezone()
{
    const std::string setting = syscfg_text("TZ");
    std::string_view offset = setting;
    if (offset.starts_with("GMT"))
        offset.remove_prefix(3);
    if (!offset.starts_with('+') && !offset.starts_with('-'))
        return {};

    const std::uint32_t size = to_unsigned(offset.substr(1));
    if (size > 24)
        return {};
    return std::chrono::hours(size) * (offset.starts_with('-') ? -1 : 1);
}

void init_tz()
{
    auto zone = getsyscfg("TZ");
    if (!zone)
        return;
    if (const auto plus = zone->find('+'); plus != std::string::npos)
        (*zone)[plus] = '-';
    else if (const auto minus = zone->find('-'); minus != std::string::npos)
        (*zone)[minus] = '+';
    ::setenv("TZ", zone->c_str(), 1);
    ::tzset();
}

void init_mgw_prefix(pvxui& ui)
{
    const std::string mode = syscfg_text("ENDPOINT_MODE");
    if (mode == "AS_DEFAULT_VOICE_GW") {
        ui.options.endpoint_mode = dialling_mode::default_voice_gw;
    } else if (mode == "AS_LAN_PHONE") {
        ui.options.endpoint_mode = dialling_mode::lan_phone;
        set_lan_phone_subnet(ui, syscfg_text("LAN_PHONE_SUBNET"));
    } else {
        ui.options.endpoint_mode = dialling_mode::as_typed;
    }
}

void set_lan_phone_subnet(pvxui& ui, std::string_view prefix)
{
    ui.options.lan_phone_subnet = bounded(prefix, max_subnet_length);
}

std::optional<seconds> stored_seconds(std::string_view key)
{
    const std::string value = syscfg_text(key);
    if (value.empty())
        return std::nullopt;
    return seconds(to_int(value));
}

bool is_sip_endpoint()
{
    return getsyscfg("ENDPOINT_TYPE") == "SIP";
}

bool do_not_disturb(const pvxui& ui)
{
    return ui.options.dnd && is_sip_endpoint();
}

bool star_codes_enabled()
{
    return syscfg_flag("USER_CMD_ENABLE");
}

bool msg_led_blink()
{
    const std::string value = syscfg_text("MSG_LED_BLINK");
    return value.empty() || to_int(value) != 0;
}

std::optional<std::string> hot_line_number()
{
    if (!syscfg_flag("ENABLE_HOT_LINE"))
        return std::nullopt;
    const std::string number = syscfg_text("HOT_LINE_NUMBER");
    if (number.empty())
        return std::nullopt;
    return bounded(number, max_number_length);
}

pound_key_use pound_key_setting()
{
    const std::string value = syscfg_text("POUND_KEY_AS_DIGIT");
    if (value == "1")
        return pound_key_use::digit;
    return value == "2" ? pound_key_use::leading_digit : pound_key_use::command;
}

seconds get_auto_dial_timer()
{
    return syscfg_flag("AUTO_DIAL_DISABLE") ? 600s : stored_auto_dial_time(2s);
}

std::optional<seconds> auto_dial_time()
{
    if (syscfg_flag("AUTO_DIAL_DISABLE"))
        return std::nullopt;
    return stored_auto_dial_time(3s);
}

} // namespace pvx::ui
