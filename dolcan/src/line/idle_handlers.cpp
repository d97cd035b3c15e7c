// A line without a call: news of its registration, logging out and in, and dialling.
#include "line/actions.h"
#include "line/handlers.h"
#include "sip/registration.h"

namespace pvx::dolcan {
namespace {

constexpr std::string_view not_logged_in = "reason: NOT LOGIN\n";

std::string registered_message(const line& ln)
{
    const alias* account = klist_search(group_of(ln).alias_list, [](const alias& candidate) {
        return candidate.i_state == registration::registered;
    });
    return account ? format("SVRD%d", account->i_id) : "SVRD";
}

} // namespace

int on_idle_lue_hook_on(line& ln)
{
    announce(ln, {.standard = {"dial", "dl"}, .old_ui = {"dl"}});
    return 0;
}

int on_idle_lue_logout(line& ln)
{
    for (alias& account : group_of(ln).alias_list)
        alias_unregister(account);
    return 0;
}

int on_idle_lne_disconnect(line& ln)
{
    announce(ln, {.standard = {"RSIP"}, .old_ui = {"FAIL"}});
    return 0;
}

int on_idle_lne_refresh(line& ln)
{
    line_show_pending_call(ln);
    return 0;
}

int on_idle_error_lue_hook_on(line& ln)
{
    if (settings.gi_p2p != p2p_mode::off)
        return on_idle_lue_hook_on(ln);
    announce(ln, {.standard = {"idle", "bz"}, .old_ui = {"hu"}, .state_body = not_logged_in});
    return 0;
}

int on_idle_error_lne_connect(line& ln)
{
    announce(ln, {.standard = {registered_message(ln)}, .old_ui = {"LOGIN"}});
    return 0;
}

int on_idle_error_lne_auth(line& ln)
{
    announce(ln, {.standard = {"AUTH"}});
    return 0;
}

int on_idle_error_lne_reauth(line& ln)
{
    announce(ln, {.standard = {"REAUTH"}});
    return 0;
}

int on_idle_error_lne_errid(line& ln)
{
    announce(ln, {.standard = {"ERRID"}});
    return 0;
}

int on_logout_lue_login(line& ln)
{
    for (alias& account : group_of(ln).alias_list)
        alias_register(account);
    line_ui_cmd(ln, "login");
    return 0;
}

int on_dial_lue_hook_off(line& ln)
{
    announce(ln, {.standard = {"ss"}});
    report_idle(ln);
    hang_up(ln);
    ln.rpid.reset();
    return 0;
}

int on_dial_lue_input(line& ln)
{
    accept_number(ln);
    if (!place_call(ln))
        return -1;
    report_connecting(ln);
    if (settings.gi_virtual_rb_tone)
        announce(ln, {.standard = {"wt"}});
    return 0;
}

int on_dial_lne_disconnect(line& ln)
{
    announce(ln,
             {.standard = {"RSIP", "idle", "bz"}, .old_ui = {"FAIL"}, .state_body = not_logged_in});
    return 0;
}

int on_dial_error_lne_connect(line& ln)
{
    announce(ln, {.standard = {"SVRD", "dial", "dl"}, .old_ui = {"LOGIN"}});
    return 0;
}

} // namespace pvx::dolcan
