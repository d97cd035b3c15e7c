/*
 * Brings the phone up in a fixed sequence and then drives it from one loop. Start-up goes from the
 * SIP stack and resolver through configuration and address lookup to sockets and timers, each step
 * using what the earlier ones left in the phone or the global settings. The first step that fails
 * ends start-up, and its result tells the caller whether to idle or exit. Afterwards each turn
 * alternates between running SIP transactions and a single wait bounded by the nearest timer.
 */
#include "app/app.h"

#include "app/configuration.h"
#include "app/presence.h"
#include "app/relay_search.h"
#include "kernel/log.h"
#include "line/tables.h"
#include "model/ui_messages.h"
#include "sip/callbacks.h"
#include "sip/spam_filter.h"
#include "sip/transactions.h"

namespace pvx::dolcan {
namespace {

constexpr auto address_retry_interval = 2s;

bool phone_init(phone& ph)
{
    if (!ph.stack.osip)
        return false;
    phone_set_callback(ph);
    // The command line is parsed before app_init runs, so gi_omode already holds its option's
    // value here.
    ph.line_state_handle = line_state_handle_for(settings.gi_omode);
    return true;
}

/// A board may start before its network does, so this waits for as long as it takes.
bool await_address(app& ap)
{
    for (;;) {
        const address_result result = phone_set_addr(ap.phone, ap.resolver);
        if (result == address_result::found)
            return true;
        log_info("set addr error!");
        if (result == address_result::no_server)
            return false;
        // Only not_yet gets here: the name did not resolve or no route was found. The wait blocks
        // start-up, as the event loop is not running yet.
        sleep_for(address_retry_interval);
    }
}

void log_summary(const app_config& config)
{
    // Only the first of the four numbers is shown. The values are those of the command line, so
    // they can be blank when the phone was configured from the store.
    const app_config::number& first = config.numbers.front();
    const std::pair<std::string_view, app_config::text> lines[] = {
        {"Server", config.server},
        {"Domain", config.domain},
        {"Proxy Server", config.proxy},
        {"Stun Server", config.stun_server},
        {"Dial Digits", first.user_id},
        {"UI", config.ui},
        {"MG", config.mg},
        {"Client", config.portfwd},
        {"User Name", first.login},
        {"Display", first.display_name},
    };
    for (const auto& [name, value] : lines)
        log_info("%s = %s", name, value.value_or(""));
}

/// Nothing registers on a phone without a server, yet its display should show it ready.
void p2p_send_dumy_login_state(app& ap)
{
    // Configuration is what switches gi_p2p to serverless, so this has to run after it, and after
    // the UI links are opened.
    const std::vector<line*> lines = phone_lines(ap.phone);
    if (settings.gi_p2p == p2p_mode::serverless && !lines.empty())
        line_ui_cmd(*lines.front(), "SVRD2");
}

std::optional<duration> earlier(std::optional<duration> a, std::optional<duration> b)
{
    // No value means no deadline, so it loses to any real one: none and 3s give 3s, 5s and 2s give
    // 2s, and two missing values give none, an unlimited wait.
    return !a || (b && *b < *a) ? b : a;
}

} // namespace

start_result app_init(app& ap, const app_config& config)
{
    phone& ph = ap.phone;
    if (!phone_init(ph)) {
        log_info("phone init error!");
        return start_result::failed;
    }
    if (!resolver_start(ap.resolver, "/etc/resolv.conf", "/etc/hosts")) {
        log_info("resolver start error!");
        return start_result::failed;
    }
    if (!load_cipher_keys(ph.keys))
        return start_result::failed;
    if (config.relay_servers) {
        if (const start_result found = find_relay(ap, config); found != start_result::running)
            return found;
    }

    // The environment and the store share one path; only the command line has its own. Either must
    // finish before the address is looked up, because that lookup reads the servers of the phone
    // and its accounts.
    const start_result configured = settings.gi_syscfg_type == config_source::command_line
                                        ? phone_set_config(ph, config)
                                        : phone_set_config_from_syscfg(ph);
    if (configured != start_result::running) {
        log_info("app init error!");
        return configured;
    }
    if (!await_address(ap))
        return start_result::failed;
    log_summary(config);

    // The SIP socket is bound to the local address that await_address found. Timers come after it,
    // since without a STUN server setting them starts registration at once.
    if (!phone_create_socket(ph, ap.sockets))
        return start_result::failed;
    phone_set_timer(ph, ap.timers);
    p2p_send_dumy_login_state(ap);
    spam_filter_init();
    return start_result::running;
}

void app_turn(app& ap)
{
    sip_stack& stack = ap.phone.stack;
    // What the events have answered goes out first; the rest of the turn can wait for it.
    osip_transaction_loop(stack);
    ksock_send_at_once(ap.sockets);
    phone_trans_remove(ap.phone);
    // Both timeouts are read after the transactions have run, so timers started by them shorten
    // this wait too.
    ksock_run(ap.sockets, earlier(sip_stack_get_timeout(stack), ktimer_get_timeout(ap.timers)));
    sip_stack_run_timers(stack);
    ktimer_run(ap.timers);
}

void app_run(app& ap)
{
    for (;;)
        app_turn(ap);
}

} // namespace pvx::dolcan
