// Building the phone's groups, lines and accounts: one of each kind from the command line, or up to
// eighteen accounts in several groups from the store or the environment.
#pragma once

#include "app/app.h"

namespace pvx::dolcan {

start_result phone_set_config(phone& ph, const app_config& config);
start_result phone_set_config_from_syscfg(phone& ph);

// What the two have in common.

constexpr std::string_view default_mg_path = "/tmp/mg%d";
constexpr std::string_view default_ui_path = "/tmp/.pvxui%d";
constexpr std::string_view default_ui_cli_path = "/tmp/.pvxui_cli%d";

/// The text with the index for its first "%d". It comes from outside and is no format.
std::string with_index(std::string_view pattern, int index);

/// Lets a registrar and a proxy stand in for each other, and the registrar's host for the domain.
void complete_servers(std::string& registrar, std::string& proxy, std::string& domain);

/// The line with that index, counted from 0.
std::unique_ptr<line> line_create(group& owner, int index);

void alias_add_number(alias& account, int id, const app_config::number& number);

/// The device's own IPv4 address, which is server and number of a phone that has neither.
std::string device_address();
void alias_add_p2p_number(alias& account);

/// Gives the account the configured lifetimes, or the defaults for those that are missing.
void alias_set_expiry(alias& account, const app_config::text& register_expiry,
                      const app_config::text& subscribe_expiry);

void group_add_account(group& owner, std::unique_ptr<alias> account);

} // namespace pvx::dolcan
