#include "phone/star_codes.h"

#include "common/syscfg.h"
#include "phone/hook_switch.h"
#include "phone/input_limits.h"
#include "phone/settings.h"
#include "phone/star_commands.h"

namespace pvx::ui {
namespace {

constexpr auto dialling = static_cast<unsigned>(star_table::dialling);
constexpr auto idle = static_cast<unsigned>(star_table::idle);
constexpr auto calling = static_cast<unsigned>(star_table::calling);
constexpr auto unplugged = static_cast<unsigned>(star_table::unplugged);

constexpr std::string_view last_received = "http://127.0.0.1/pages/last_reccall.txt";
constexpr std::string_view last_missed = "http://127.0.0.1/pages/last_miscall.txt";
constexpr std::string_view last_dialled = "http://127.0.0.1/pages/last_callout.txt";

struct star_cmd_entry {
    std::string_view key; // in the store
    std::string_view built_in_code;
    unsigned tables;
    void (*handler)(pvxui&, std::string_view argument);
    std::string_view argument;
};

// clang-format off
constexpr star_cmd_entry star_commands[] = {
    {"STAR_CMD_GET_LAN_IP",            "*01", dialling | idle,    pvxui_get_ip_addr,   "eth0"},
    {"STAR_CMD_GET_PC_IP",             "*02", dialling | idle,    pvxui_get_ip_addr,   "eth1"},
    {"STAR_CMD_SET_LAN_IP",            "*03", dialling | idle,    pvxui_set_ip_addr,   "eth0"},
    {"STAR_CMD_SET_PC_IP",             "*04", dialling | idle,    pvxui_set_ip_addr,   "eth1"},
    {"STAR_CMD_GET_PHONE_NUM",         "*05", dialling | idle,    pvxui_get_phone_num},
    {"STAR_CMD_TRANSFER_KEY",          "*41", dialling | calling, start_command_send_to_pvx,
                                                                                       ":transfer"},
    {"STAR_CMD_HOLD_KEY",              "*42", dialling | calling, start_command_send_to_pvx,
                                                                                       ":hold"},
    {"STAR_CMD_GET_PHBOOK_NUM",        "*50", dialling,           start_cmd_get_phonebook_num},
    {"STAR_CMD_DIAL_LAST_REC_NUM",     "*51", dialling,           pvxui_dial_last_num, last_received},
    {"STAR_CMD_DIAL_LAST_MISSED_NUM",  "*52", dialling,           pvxui_dial_last_num, last_missed},
    {"STAR_CMD_DIAL_LAST_DIAL_NUM",    "*53", dialling,           pvxui_dial_last_num, last_dialled},
    {"STAR_CMD_GET_LAST_REC_NUM",      "*54", dialling | idle,    pvxui_get_last_num,  last_received},
    {"STAR_CMD_GET_LAST_MISSED_NUM",   "*55", dialling | idle,    pvxui_get_last_num,  last_missed},
    {"STAR_CMD_GET_LAST_DIAL_NUM",     "*56", dialling | idle,    pvxui_get_last_num,  last_dialled},
    {"STAR_CMD_RESET_NET_CFG",   "*31120893", dialling | idle,    reset_cfg},
    {"STAR_CMD_RESET_SYSCFG",    "*21130475", dialling | idle,    reset_syscfg},
    {"STAR_CMD_DO_NOT_DISTURB",        "*80", dialling | idle,    set_do_not_disturb,  "1"},
    {"STAR_CMD_DISABLE_DONOT_DISTURB", "*85", dialling | idle,    set_do_not_disturb,  "0"},
    {"STAR_CMD_DISABLE_ALL_CID",       "*81", dialling | idle,    set_hide_all_cid,    "1"},
    {"STAR_CMD_ENABLE_ALL_CID",        "*82", dialling | idle,    set_hide_all_cid,    "0"},
    {"STAR_CMD_DISABLE_NEXT_CID",      "*83", dialling | idle,    set_hide_next_cid,   "1"},
    {"STAR_CMD_ENABLE_NEXT_CID",       "*84", dialling | idle,    set_hide_next_cid,   "0"},
    {"RESET_NET_CFG_CMD",       "*317093516", unplugged,          reset_cfg},
    {"RESET_SYSCFG_CMD",        "*208460127", unplugged,          reset_syscfg},
};
// clang-format on

const star_cmd_entry* find_star_cmd(const pvxui& ui, star_table table, std::string_view keys)
{
    for (std::size_t row = 0; row < ui.star.codes.size(); ++row) {
        if (ui.star.codes[row] == keys &&
            (star_commands[row].tables & static_cast<unsigned>(table)))
            return &star_commands[row];
    }
    return nullptr;
}

} // namespace

void reload_star_cmd(pvxui& ui)
{
    ui.star.codes.clear();
    for (const star_cmd_entry& command : star_commands) {
        const std::string stored = bounded(trim(syscfg_text(command.key)), max_number_length);
        ui.star.codes.emplace_back(stored.empty() ? command.built_in_code : stored);
    }
}

bool run_star_cmd(pvxui& ui, star_table table, std::string_view keys)
{
    const star_cmd_entry* command = find_star_cmd(ui, table, keys);
    if (!command)
        return false;
    use_speaker_if_on_hook(ui);
    command->handler(ui, command->argument);
    stop_timer(ui.star.star_cmd_timer);
    return true;
}

bool is_star_code(const pvxui& ui, std::string_view keys)
{
    return find_star_cmd(ui, star_table::dialling, keys) != nullptr;
}

std::size_t leading_star_code(const pvxui& ui, std::string_view keys)
{
    for (std::size_t length = 1; length <= keys.size(); ++length) {
        if (is_star_code(ui, keys.substr(0, length)))
            return length;
    }
    return 0;
}

std::string_view after_star_code(const pvxui& ui, std::string_view key, std::string_view keys)
{
    for (std::size_t row = 0; row < ui.star.codes.size(); ++row) {
        if (star_commands[row].key == key)
            return keys.substr(std::min(ui.star.codes[row].size(), keys.size()));
    }
    return keys;
}

void forget_keys_later(pvxui& ui)
{
    if (const auto pause = stored_seconds("STAR_CMD_TIMER"))
        ui.star.calling_star_cmd_timer.period = *pause;
    start_timer(ui.star.calling_star_cmd_timer);
}

void calling_star_cmd_timeout(pvxui& ui)
{
    ui.star.calling_key_buf.clear();
    ui.star.idle_key_buf.clear();
}

} // namespace pvx::ui
