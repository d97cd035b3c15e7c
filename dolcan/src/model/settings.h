// The settings of call control. Start-up writes them from the store and the command line; after
// that only those marked "run time" change.
#pragma once

#include "common/clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace pvx::dolcan {

constexpr std::uint16_t default_sip_port = 5060;

/// Where the accounts, lines and servers are configured.
enum class config_source { command_line, environment, store };

/// The three dialects of the line-UI protocol.
enum class ui_dialect { standard, old_ui, new_ui };

/// How a digit travels when it is not sent as sound. Any other number sends nothing.
enum class dtmf_method { none, gateway_event, info_text, info_event };

enum class p2p_mode {
    off,
    allowed,   // calls by address, beside a server
    serverless // no server at all: nothing registers
};

struct dolcan_settings {
    config_source gi_syscfg_type = config_source::command_line;

    // Lines and their user interface.
    ui_dialect gi_old_ui = ui_dialect::standard;
    bool gi_no_ui = false;
    int gi_omode = 0; // 1 to 5 choose the state tables of that operating mode
    bool gi_is_waiting = true;
    bool gi_pound_key_as_digit = false;
    bool gi_virtual_rb_tone = false;
    bool gi_dispatch = false;
    bool gi_lc_music_on_hold = true;
    bool gi_dial_on_hold = true;
    bool gi_pending_lbc = false;
    int gi_default_line = 0;
    int gi_user_type = 0;
    milliseconds gi_auto_idle{0}; // 0: never
    milliseconds unanswer_exp = 180s;
    milliseconds unanswer_fw_exp = 30s;
    milliseconds gi_caller_drop_call_exp{0}; // 0: never
    static constexpr std::size_t gi_max_pending_call = 2;
    std::optional<std::string> gs_dial_digits; // run time

    // Registration.
    int gi_pmode = 0;
    bool gi_reg_send_star = false; // run time
    seconds gi_register_retry_interval = 10s;
    bool gi_ignore_reg_409 = false;
    bool gi_login_logout = false;
    int gi_reg_mode = 0;
    int gi_exp_mode = 0;
    bool gi_update_system_time = false;
    bool gi_backup_svr = false;
    bool gi_mul_svr = false;
    bool gi_mul_num = false;
    p2p_mode gi_p2p = p2p_mode::off;

    // Signalling.
    bool gi_user_agent = false;
    bool gi_ignore_contact = false;
    bool gi_link_test = false;
    bool gi_disable_route_field = false;
    bool gi_early_media = false;
    bool gi_no_keepalive = false;
    seconds keepalive_exp = 10s;
    int gi_tos = 0;
    bool gi_is_stun = false;
    bool gi_srv = false; // accepted; switches nothing on
    bool gi_spam_filter = false;

    // Media.
    int gi_dtmf_pt = 101;
    dtmf_method gi_outband_dtmf_type = dtmf_method::none;
    int gi_ptime = -1;
    bool gi_t38 = false;
    bool gi_alias_codec = false;

    // Traffic ciphers.
    bool gi_fast_crypt = false;
    bool gi_rc4_crypt = false;
    std::string gs_rc4_key;
    bool gi_et263_crypt = false;
    int gi_et263_crypt_t = 1;
    int gi_et263_crypt_l = 40;
    bool gi_vos_crypt = false;
    bool gi_avs_crypt = false;
    bool gi_n2c_crypt = false;
};

extern dolcan_settings settings;

/// A setting by name from the environment or the store, whichever the command line chose.
std::optional<std::string> getcfg(std::string_view name);

} // namespace pvx::dolcan
