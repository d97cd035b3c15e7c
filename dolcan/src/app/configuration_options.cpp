// The phone as the command line describes it: one group, one account, and a line for each pair of
// gateway and UI sockets that exists.
#include "app/configuration.h"

#include "common/files.h"
#include "kernel/log.h"

namespace pvx::dolcan {
namespace {

// Fills the phone's own addresses and must run before add_account, which copies them into the
// account. It returns false only when there is no server and P2P is off.
bool set_servers(phone& ph, const app_config& config)
{
    ph.user_agent = to_upper(config.user_agent.value_or(""));
    ph.registrar = config.server.value_or("");
    ph.proxy = config.proxy.value_or("");
    ph.domain = config.domain.value_or("");
    ph.outbound_proxy = config.outbound_proxy.value_or("");
    ph.stun_server = config.stun_server.value_or("");
    settings.gi_is_stun = !ph.stun_server.empty();
    ph.public_addr = config.portfwd.value_or("");
    ph.portfwd = !ph.public_addr.empty();
    // Without the option the port keeps the value it had; a text that is no valid port selects the
    // default SIP port.
    if (config.local_port)
        ph.port = parse_port(*config.local_port).value_or(default_sip_port);
    ph.mwi = to_int(config.mwi.value_or("")) != 0;

    // Either of the two is enough, as complete_servers derives the other. With neither, the device
    // becomes its own server, and the serverless mode set here later makes start-up show the first
    // line as ready.
    if (ph.registrar.empty() && ph.proxy.empty()) {
        if (settings.gi_p2p == p2p_mode::off) {
            log_alert("server not set!");
            return false;
        }
        ph.registrar = device_address();
        settings.gi_p2p = p2p_mode::serverless;
        settings.gi_no_keepalive = true;
    }
    complete_servers(ph.registrar, ph.proxy, ph.domain);
    return true;
}

// Serves the mode without a UI. The gateway path is required and taken as typed, with no index put
// in, and neither socket is checked for existence. The line does not come from line_create, so its
// id and T.38 flag keep their initial values.
bool add_console_line(group& grp, const app_config& config)
{
    log_checkpoint();
    if (!config.mg) {
        log_info("no mg error!");
        return false;
    }
    line& ln = klist_push(grp.line_list, std::make_unique<line>(grp));
    ln.ui_addr = config.ui;
    ln.ui_cli_addr = with_index(default_ui_cli_path, 0);
    ln.mg_addr = *config.mg;
    return true;
}

bool is_socket(std::string_view path)
{
    // A path that does not exist has no status and counts as no socket.
    const auto status = file_status(path);
    return status && S_ISSOCK(status->st_mode);
}

void add_lines(group& grp, const app_config& config)
{
    const std::string mg_pattern = config.mg.value_or(std::string(default_mg_path));
    const std::string ui_pattern = config.ui.value_or(std::string(default_ui_path));
    // Both patterns need the mark. If one lacked it, every index would give that same path again,
    // so the loop then makes a single round.
    const bool numbered = contains(mg_pattern, "%d") && contains(ui_pattern, "%d");

    for (int index = 0; index == 0 || numbered; ++index) {
        const std::string mg_path = with_index(mg_pattern, index);
        const std::string ui_path = with_index(ui_pattern, index);
        if (!is_socket(mg_path) || !is_socket(ui_path))
            return;
        line& ln = klist_push(grp.line_list, line_create(grp, index));
        ln.mg_addr = mg_path;
        ln.ui_addr = ui_path;
    }
}

bool add_account(group& grp, const phone& ph, const app_config& config)
{
    auto account = std::make_unique<alias>(grp);
    // The id is the place on the command line, not a running count: with --u1 and --u3 alone, the
    // contacts get ids 0 and 2. A number without a user id is left out even if its login or
    // password was given.
    for (std::size_t id = 0; id < config.numbers.size(); ++id) {
        if (config.numbers[id].user_id)
            alias_add_number(*account, static_cast<int>(id), config.numbers[id]);
    }
    if (account->contact_list.empty()) {
        if (settings.gi_p2p == p2p_mode::off) {
            log_info("no dial digits!");
            return false;
        }
        // Without any number, a phone that allows P2P is reached under the device's address.
        alias_add_p2p_number(*account);
    }

    account->s_server = ph.registrar;
    account->s_proxy = ph.proxy;
    account->s_domain = ph.domain;
    account->s_outbound_proxy = ph.outbound_proxy;
    account->i_call_wait = settings.gi_is_waiting;
    account->s_forward_number = config.forward_number.value_or("");
    account->i_forward_type = static_cast<forwarding>(to_int(config.forward_type.value_or("")));
    alias_set_expiry(*account, config.register_expiry, config.subscribe_expiry);
    group_add_account(grp, std::move(account));
    return true;
}

} // namespace

start_result phone_set_config(phone& ph, const app_config& config)
{
    if (!set_servers(ph, config))
        return start_result::failed;

    // The group joins the phone only at the very end. On an early return it is destroyed with its
    // lines, and the phone's list stays as it was.
    auto grp = std::make_unique<group>(ph);
    if (!settings.gi_no_ui)
        add_lines(*grp, config);
    else if (!add_console_line(*grp, config))
        return start_result::failed;
    if (grp->line_list.empty()) {
        log_info("line create error, no line created!");
        log_checkpoint();
        // Unlike the failures around it, this one ends the process instead of leaving it idle.
        return start_result::fatal;
    }

    if (!add_account(*grp, ph, config))
        return start_result::failed;
    klist_push(ph.group_list, std::move(grp));
    return start_result::running;
}

} // namespace pvx::dolcan
