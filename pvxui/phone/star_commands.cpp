#include "phone/star_commands.h"

#include "browser/http/httpc.h"
#include "common/console.h"
#include "common/syscfg.h"
#include "phone/board_services.h"
#include "phone/input_limits.h"
#include "phone/link/send.h"
#include "phone/phone_book.h"
#include "phone/screen.h"
#include "phone/star_codes.h"
#include "phone/states/dialling.h"
#include "phone/states/release.h"
#include "runtime/interfaces.h"
#include "runtime/log.h"

#include <algorithm>

namespace pvx::ui {
namespace {

constexpr int max_fetch_attempts = 6;

constexpr std::pair<std::string_view, std::string_view> factory_network_settings[] = {
    {"DEFAULT_ROUTE", "192.168.0.254"}, {"ETH0_IPADDR", "192.168.0.1"}, {"ETH0_MODE", "FIXED"},
    {"ETH1_IPADDR", "192.168.5.1"},     {"ETH1_MODE", "FIXED"},
};

void beep(pvxui& ui)
{
    ui.audio->play_tone(tone::busy);
    sleep_for(200ms);
    ui.audio->play_tone(tone::silence);
}

void show_number(pvxui& ui, std::string_view number)
{
    ui.star.http_num = number.empty() ? "0" : number;
    open_audio(ui.audio);
    ui.audio->play_digit(ui.star.http_num);
    ui.dial.input_mode = entry_kind::number_on_show;
    ui_client_display(ui, words_for(ui, ui.star.http_num));
}

void show_result_and_hang_up(pvxui& ui, std::string_view text)
{
    ui_client_display(ui, text);
    sleep_for(2s);
    pvxui_clear_call(ui);
}

void store_and_save(std::string_view key, std::string_view value)
{
    setsyscfg(key, value);
    syscfg_save();
}

void apply_and_save()
{
    syscfg_apply();
    syscfg_save();
}

std::optional<ipv4_address> GetIpAddr(std::string_view interface)
{
    const auto address = ifaddr(interface);
    if (!address)
        dlog("Cannot get ip address");
    return address;
}

bool send_request(httpc& client)
{
    for (int attempt = 0; attempt < max_fetch_attempts; ++attempt) {
        if (httpcSendRequest(client))
            return true;
    }
    return false;
}

/// The first line of a text on the local web server; empty when there is none.
std::string httpc_get_num(std::string_view url)
{
    httpc client(local_web_host, local_web_port);
    httpcSetContentType(client, "text/html");
    if (!httpcInitRequest(client, http_method::get, url) || !send_request(client))
        return {};
    if (httpcGetResponse(client) != http_ok) {
        logfail();
        return {};
    }
    const std::string body = httpcReadResponse(client, max_number_length).value_or("");
    return std::string(split_once(body, '\n').before);
}

/// Four numbers from 0 to 255 with a star between them, in their usual notation.
std::optional<std::string> parse_typed_address(std::string_view keys)
{
    const auto groups = split(keys, '*');
    ipv4_address address;
    for (std::string_view group : groups) {
        if (group.empty() || group.size() > 3 || !std::ranges::all_of(group, is_digit) ||
            to_int(group) > 255)
            return std::nullopt;
        address.value = address.value << 8 | to_int(group);
    }
    return groups.size() == 4 ? std::optional(to_string(address)) : std::nullopt;
}

/// Keeps the keypad server from taking '#' for a digit, since it ends the entry.
void open_entry(pvxui& ui, entry_kind kind)
{
    ui.dial.input_mode = kind;
    setsyscfg("DIS_POUND_KEY_AS_DIGIT_THIS", "1");
    beep(ui);
}

} // namespace

void pvxui_get_ip_addr(pvxui& ui, std::string_view interface)
{
    dlog("ether: %s", interface);
    auto address = GetIpAddr(interface);
    if (!address && interface == "eth0")
        address = GetIpAddr("ppp0");
    show_number(ui, address ? to_string(*address) : "");
}

void pvxui_get_phone_num(pvxui& ui, std::string_view)
{
    const std::string type = syscfg_text("ENDPOINT_TYPE");
    const std::string number = type == "H323"  ? syscfg_text("H323_PHONE_NUM")
                               : type == "SIP" ? syscfg_text("SIP_LOCAL_PHONE_NUM")
                                               : "";
    show_number(ui, bounded(number, max_short_text_length));
}

void pvxui_get_last_num(pvxui& ui, std::string_view url)
{
    show_number(ui, httpc_get_num(url));
}

void pvxui_dial_last_num(pvxui& ui, std::string_view url)
{
    ui.star.http_num = httpc_get_num(url);
    open_audio(ui.audio);
    pvxui_dial(ui, ui.star.http_num);
}

void start_command_send_to_pvx(pvxui& ui, std::string_view command)
{
    pvxctrl_write(ui, command);
    ui.star.calling_key_buf.clear();
}

void set_do_not_disturb(pvxui& ui, std::string_view value)
{
    beep(ui);
    ui.options.dnd = value == "1";
    store_and_save("ENABLE_DO_NOT_DISTURB", value);
}

void set_hide_all_cid(pvxui& ui, std::string_view value)
{
    beep(ui);
    ui.options.hide_all_cid = value == "1";
    store_and_save("DISABLE_ALL_CID", value);
}

void set_hide_next_cid(pvxui& ui, std::string_view value)
{
    beep(ui);
    ui.options.next_cid = value == "1" ? cid_choice::hide : cid_choice::show;
}

void reset_cfg(pvxui& ui, std::string_view)
{
    dlog("!!!!!!  reset network config !!!!!!!!!!!");
    beep(ui);
    for (const auto& [key, value] : factory_network_settings)
        setsyscfg(key, value);
    apply_and_save();
    show_result_and_hang_up(ui, translate("NET CFG RESTED!"));
}

void reset_syscfg(pvxui& ui, std::string_view)
{
    dlog("!!!!!!  reset system config !!!!!!!!!!!");
    beep(ui);
    ui_client_display(ui, number_line("  "));
    ui_client_display(ui, translate("START RESET"));
    const bool erased = reset();
    if (!erased)
        print(" RESET syscfg fail !!!! \n ");
    sleep_for(4s);
    ui_client_display(ui, translate("REBOOTING..."));
    if (erased)
        print(" RESET success !!!! \n ");
    reboot_device();
}

void pvxui_set_ip_addr(pvxui& ui, std::string_view interface)
{
    open_entry(ui, interface == "eth0" ? entry_kind::lan_address : entry_kind::pc_address);
}

bool awaits_address(const pvxui& ui)
{
    return ui.dial.input_mode == entry_kind::lan_address ||
           ui.dial.input_mode == entry_kind::pc_address;
}

bool enter_address(pvxui& ui, std::string_view keys)
{
    const bool lan =
        std::exchange(ui.dial.input_mode, entry_kind::number) == entry_kind::lan_address;
    const auto address = parse_typed_address(
        after_star_code(ui, lan ? "STAR_CMD_SET_LAN_IP" : "STAR_CMD_SET_PC_IP", keys));
    if (!address) {
        show_result_and_hang_up(ui, translate("ERROR IP ADDR!"));
        return false;
    }
    setsyscfg(lan ? "ETH0_IPADDR" : "ETH1_IPADDR", *address);
    setsyscfg(lan ? "ETH0_MODE" : "ETH1_MODE", "FIXED");
    apply_and_save();
    show_result_and_hang_up(ui, translate("IP ADDR SETTED"));
    return true;
}

bool set_ipaddr_in_idle_state(pvxui& ui)
{
    const std::string keys = std::exchange(ui.star.idle_key_buf, {});
    print(" data = [%s] \n", keys);
    return enter_address(ui, keys);
}

void start_cmd_get_phonebook_num(pvxui& ui, std::string_view)
{
    open_entry(ui, entry_kind::phonebook_index);
    syscfg_save();
}

bool dial_phonebook_entry(pvxui& ui, std::string_view keys)
{
    ui.dial.input_mode = entry_kind::number;
    const int position = to_int(after_star_code(ui, "STAR_CMD_GET_PHBOOK_NUM", keys));
    const std::string number = get_number_by_index(position).value_or("");
    if (number.empty()) {
        show_result_and_hang_up(ui, translate("EMPTY NUMBER!"));
        return false;
    }
    print("phone book num = [%s]; index = %d \n", number, position);
    return pvxui_dial(ui, number);
}

} // namespace pvx::ui
