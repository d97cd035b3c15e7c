/*
 * Turns the argument vector into an app_config and changes to the global settings. Two tables pair
 * each option with an action that says whether it takes an argument and where the value goes.
 * parse_cmd builds getopt's own tables from them, then looks up the action for every code getopt
 * returns and applies it at once. Since actions run in the order typed, a repeated option
 * overwrites its earlier value. Settings are changed directly, so parsing has to come before any
 * code that reads them.
 */
#include "app/command_line.h"

#include "kernel/log.h"
#include "model/settings.h"

#include <getopt.h>

namespace pvx::dolcan {
namespace {

using setting = dolcan_settings;

// The function pointer carries no state of its own; whatever varies between options, such as the
// target field, is a template argument of the variable that builds the action.
struct option_action {
    int has_argument;
    void (*apply)(app_config& config, std::string_view argument);
};

// The common kinds of option.

template <auto Field>
constexpr option_action text{
    required_argument, [](app_config& config, std::string_view value) { config.*Field = value; }};

// Index is the place in app_config::numbers, counted from 0, while the long options count from 1:
// --u2 writes numbers[1].user_id.
template <std::size_t Index, auto Field>
constexpr option_action account{required_argument, [](app_config& config, std::string_view value) {
                                    config.numbers[Index].*Field = value;
                                }};

// Value need not be a bool: --p2p stores p2p_mode::allowed and --nowait stores false. The argument
// is ignored.
template <auto Setting, auto Value = true>
constexpr option_action flag{no_argument,
                             [](app_config&, std::string_view) { settings.*Setting = Value; }};

template <auto Setting, auto Read>
void set_number(app_config&, std::string_view value)
{
    // The cast goes to the setting's own type, so the same template serves plain integers and
    // enumerations. No range is checked here.
    settings.*Setting = static_cast<std::remove_cvref_t<decltype(settings.*Setting)>>(Read(value));
}

template <auto Setting>
constexpr option_action number{required_argument, set_number<Setting, to_int>};

/// A number that may also be written in hexadecimal or octal.
template <auto Setting>
constexpr option_action c_number{required_argument, set_number<Setting, to_unsigned>};

// Options with a rule of their own.

void use_new_ui(app_config&, std::string_view)
{
    settings.gi_old_ui = ui_dialect::new_ui;
    log_alert("New UI");
}

void set_dtmf_payload_type(app_config&, std::string_view value)
{
    // RTP payload types from 96 up are the dynamic ones. A lower number restores the built-in
    // default instead of being raised: 50 gives the default, 101 stays 101.
    constexpr int first_dynamic_type = 96;
    const int type = to_int(value);
    settings.gi_dtmf_pt = type < first_dynamic_type ? setting{}.gi_dtmf_pt : type;
}

void set_provider_mode(app_config&, std::string_view value)
{
    settings.gi_pmode = to_int(value);
    // Mode 1 also switches on gi_reg_send_star. A later --pmode with another number changes the
    // mode but leaves that switch on.
    if (settings.gi_pmode == 1)
        settings.gi_reg_send_star = true;
}

void set_user_agent(app_config& config, std::string_view value)
{
    config.user_agent = value;
    // The flag matters beyond this text: when the phone is configured from the store, it decides
    // whether VENID is used as the user agent. An empty argument leaves the flag as it was.
    if (!value.empty())
        settings.gi_user_agent = true;
}

void set_retry_interval(app_config&, std::string_view value)
{
    const seconds interval(to_int(value));
    // Zero and negative intervals fall back to the built-in default, so retries never follow each
    // other without a pause: 0 gives the default, 5 gives five seconds.
    settings.gi_register_retry_interval =
        interval < 1s ? setting{}.gi_register_retry_interval : interval;
}

void set_rc4_key(app_config&, std::string_view value)
{
    settings.gs_rc4_key = value;
}

void set_relay_port(app_config& config, std::string_view value)
{
    config.relay_port = to_int(value);
}

void use_relay_encryption(app_config& config, std::string_view)
{
    config.relay_encrypt = true;
}

// Lets an option stay valid on the command line without any effect, so getopt does not report it
// as unknown.
void ignore(app_config&, std::string_view) {}

// Every letter here must take an argument, because parse_cmd puts a colon after each one without
// looking at has_argument. The letters for the account fill the same fields as --u1, --n1, --l1
// and --p1.
constexpr std::pair<char, option_action> short_options[] = {
    {'s', text<&app_config::server>},
    {'x', text<&app_config::stun_server>},
    {'u', account<0, &app_config::number::user_id>},
    {'n', account<0, &app_config::number::display_name>},
    {'l', account<0, &app_config::number::login>},
    {'p', account<0, &app_config::number::password>},
    {'f', text<&app_config::forward_number>},
    {'t', text<&app_config::forward_type>},
    {'e', text<&app_config::register_expiry>},
    {'r', c_number<&setting::gi_disable_route_field>},
};

// An entry's position is its code, and both parse_cmd and action_for work from this table, so
// entries can be added or moved freely. getopt_long also accepts unambiguous abbreviations, so a
// new name can make a shortened one that used to work ambiguous.
constexpr std::pair<const char*, option_action> long_options[] = {
    {"ui", text<&app_config::ui>},
    {"mg", text<&app_config::mg>},
    {"oldui", flag<&setting::gi_old_ui, ui_dialect::old_ui>},
    {"lport", text<&app_config::local_port>},
    {"envcfg", flag<&setting::gi_syscfg_type, config_source::environment>},
    {"syscfg", flag<&setting::gi_syscfg_type, config_source::store>},
    {"proxy", text<&app_config::proxy>},
    {"domain", text<&app_config::domain>},
    {"newui", {no_argument, use_new_ui}},
    {"dtmf", {required_argument, set_dtmf_payload_type}},
    {"nowait", flag<&setting::gi_is_waiting, false>},
    {"obdproxy", text<&app_config::outbound_proxy>},
    {"spam", flag<&setting::gi_spam_filter>},
    {"mwi", text<&app_config::mwi>},
    {"mode", number<&setting::gi_omode>},
    {"obddtmf", number<&setting::gi_outband_dtmf_type>},
    {"portfwd", text<&app_config::portfwd>},
    {"pkey", flag<&setting::gi_pound_key_as_digit>},
    {"noalive", flag<&setting::gi_no_keepalive>},
    {"ptime", number<&setting::gi_ptime>},
    {"pmode", {required_argument, set_provider_mode}},
    {"agent", {required_argument, set_user_agent}},
    {"tos", c_number<&setting::gi_tos>},
    {"relay-server", text<&app_config::relay_servers>},
    {"relay-port", {required_argument, set_relay_port}},
    {"relay-user", text<&app_config::relay_user>},
    {"relay-passwd", text<&app_config::relay_password>},
    {"relay-encrypt", {no_argument, use_relay_encryption}},
    {"retrieve-disable", {no_argument, ignore}},
    {"update-systime", flag<&setting::gi_update_system_time>},
    {"rereg-inval", {required_argument, set_retry_interval}},
    {"p2p", flag<&setting::gi_p2p, p2p_mode::allowed>},
    {"vrb", flag<&setting::gi_virtual_rb_tone>},
    {"rc4-crypt", flag<&setting::gi_rc4_crypt>},
    {"rc4-key", {required_argument, set_rc4_key}},
    {"no-ui", flag<&setting::gi_no_ui>},
    {"backup_svr", flag<&setting::gi_backup_svr>},
    {"ignore_contact", flag<&setting::gi_ignore_contact>},
    {"fast-crypt", flag<&setting::gi_fast_crypt>},
    {"mul-svr", flag<&setting::gi_mul_svr>},
    {"t38", flag<&setting::gi_t38>},
    {"subscribe-expiry", text<&app_config::subscribe_expiry>},
    {"dnssrv-enable", flag<&setting::gi_srv>},
    {"music-on-hold", number<&setting::gi_lc_music_on_hold>},
    {"dispatch", flag<&setting::gi_dispatch>},
    {"reg_409_ignore", flag<&setting::gi_ignore_reg_409>},
    {"u1", account<0, &app_config::number::user_id>},
    {"u2", account<1, &app_config::number::user_id>},
    {"u3", account<2, &app_config::number::user_id>},
    {"u4", account<3, &app_config::number::user_id>},
    {"l1", account<0, &app_config::number::login>},
    {"l2", account<1, &app_config::number::login>},
    {"l3", account<2, &app_config::number::login>},
    {"l4", account<3, &app_config::number::login>},
    {"p1", account<0, &app_config::number::password>},
    {"p2", account<1, &app_config::number::password>},
    {"p3", account<2, &app_config::number::password>},
    {"p4", account<3, &app_config::number::password>},
    {"n1", account<0, &app_config::number::display_name>},
    {"n2", account<1, &app_config::number::display_name>},
    {"n3", account<2, &app_config::number::display_name>},
    {"n4", account<3, &app_config::number::display_name>},
    {"mul-num", flag<&setting::gi_mul_num>},
    {"alias-codec", flag<&setting::gi_alias_codec>},
    {"pending-lbc", flag<&setting::gi_pending_lbc>},
    {"df-line", number<&setting::gi_default_line>},
    {"user-type", number<&setting::gi_user_type>},
    {"login-logout", flag<&setting::gi_login_logout>},
    {"reg-mode", number<&setting::gi_reg_mode>},
    {"exp-mode", number<&setting::gi_exp_mode>},
    {"link-test", flag<&setting::gi_link_test>},
    {"et263-crypt", flag<&setting::gi_et263_crypt>},
    {"et263-crypt-type", number<&setting::gi_et263_crypt_t>},
    {"et263-crypt-dep", number<&setting::gi_et263_crypt_l>},
    {"vos-crypt", flag<&setting::gi_vos_crypt>},
    {"avs-crypt", flag<&setting::gi_avs_crypt>},
    {"dial-on-hold", number<&setting::gi_dial_on_hold>},
    {"early-media", flag<&setting::gi_early_media>},
    {"n2c-crypt", flag<&setting::gi_n2c_crypt>},
    {"auto-idle", number<&setting::gi_auto_idle>},
};

// getopt_long answers a long option with this plus the option's index.
constexpr int first_long_option = 0x100;

const option_action* action_for(int code)
{
    // Letters are character codes below 0x100, so the two ranges cannot meet. Code 0x102 is entry
    // 2, "oldui".
    if (code >= first_long_option)
        return &long_options[code - first_long_option].second;
    for (const auto& [letter, action] : short_options) {
        if (letter == code)
            return &action;
    }
    // getopt answers an unknown option or a missing argument with '?', which is in neither table.
    // The null makes parse_cmd go on to the next option.
    return nullptr;
}

} // namespace

app_config parse_cmd(std::span<char*> arguments)
{
    // The colon tells getopt that the letter takes an argument; the result begins "s:x:u:".
    std::string letters;
    for (const auto& [letter, action] : short_options)
        letters += {letter, ':'};
    std::vector<option> names;
    // The size is read before the entry is added, so the first name gets 0x100 and the next 0x101,
    // matching the subtraction in action_for. The flag pointer is null so that getopt returns the
    // code instead of storing it.
    for (const auto& [name, action] : long_options)
        names.push_back({name, action.has_argument, nullptr,
                         first_long_option + static_cast<int>(names.size())});
    // getopt_long finds the end of the array by an entry of zeros; without it the search would run
    // past the vector.
    names.push_back({});

    app_config config;
    optind = 0; // start afresh
    for (;;) {
        const int code = ::getopt_long(static_cast<int>(arguments.size()), arguments.data(),
                                       letters.c_str(), names.data(), nullptr);
        if (code == -1)
            return config;
        // optarg is null after an option without an argument; the actions of such options ignore
        // their text.
        if (const option_action* action = action_for(code))
            action->apply(config, text_of(optarg));
    }
}

} // namespace pvx::dolcan
