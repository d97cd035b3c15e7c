/*
 * Holds the building steps that both ways of configuring the phone share, from the command line
 * and from the store or environment. They fill in missing servers, create lines with their default
 * paths, and put numbers and lifetimes into an account. An account is filled first and handed to
 * its group last, which then owns it.
 */
#include "app/configuration.h"

#include "common/syscfg.h"
#include "sip/line_sdp.h"

namespace pvx::dolcan {
namespace {

// Only the first lines can use T.38: with gi_t38 on, indexes 0 and 1 get it and index 2 does not.
constexpr int fax_lines = 2;

} // namespace

std::string with_index(std::string_view pattern, int index)
{
    // The index replaces the two characters of "%d", so "/tmp/mg%d" with 1 becomes "/tmp/mg1". A
    // text without the mark comes back unchanged.
    std::string text(pattern);
    if (const auto at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(index));
    return text;
}

void complete_servers(std::string& registrar, std::string& proxy, std::string& domain)
{
    // The order counts: the registrar has to be settled before the domain is cut from it. With
    // only a proxy "host:5070", the registrar becomes "host:5070" and the domain "host". If
    // registrar and proxy are both empty, nothing is filled in.
    if (registrar.empty())
        registrar = proxy;
    if (proxy.empty())
        proxy = registrar;
    if (domain.empty())
        domain = split_once(registrar, ':').before;
}

std::unique_ptr<line> line_create(group& owner, int index)
{
    auto ln = std::make_unique<line>(owner);
    // Ids count from 1 although indexes and path names count from 0.
    ln->id = index + 1;
    ln->t38 = settings.gi_t38 && index < fax_lines;
    ln->ui_cli_addr = with_index(default_ui_cli_path, index);
    return ln;
}

void alias_add_number(alias& account, int id, const app_config::number& number)
{
    contact& added = klist_push_back(account.contact_list, std::make_unique<contact>(account));
    added.i_id = id;
    added.s_digits = number.user_id.value_or("");
    added.s_display = number.display_name;
    added.s_login = number.login;
    added.s_password = number.password;
    // Set again after every addition, so the current contact is the first in the list however many
    // follow.
    account.cur_contact = klist_first(account.contact_list);
}

std::string device_address()
{
    const std::string address = syscfg_text("@eth0_ip");
    return address.empty() ? "127.0.0.1" : address;
}

void alias_add_p2p_number(alias& account)
{
    alias_add_number(account, 0, {.user_id = device_address(), .display_name = "P2P"});
}

void alias_set_expiry(alias& account, const app_config::text& register_expiry,
                      const app_config::text& subscribe_expiry)
{
    const auto lifetime = [](std::string_view text) { return seconds(std::max(to_int(text), 0)); };
    // A registration lifetime of "0" is kept as zero and only a missing one gets the default. For
    // subscriptions, zero, a negative number and a missing text all end up as the default.
    account.i_expires = register_expiry ? lifetime(*register_expiry) : default_register_expiry;
    account.i_sub_expires = lifetime(subscribe_expiry.value_or(""));
    if (account.i_sub_expires == 0s)
        account.i_sub_expires = default_subscribe_expiry;
}

void group_add_account(group& owner, std::unique_ptr<alias> account)
{
    // Done before the move below, which leaves this pointer empty.
    if (settings.gi_alias_codec)
        alias_media_init(*account);
    klist_push_back(owner.alias_list, std::move(account));
}

} // namespace pvx::dolcan
