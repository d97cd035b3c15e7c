// Star codes: short key sequences that run a command on the phone instead of being dialled. The
// store can replace each built-in code, and is read for that once, at the start.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

/// Where the keys were typed. Each place knows its own choice of the codes.
enum class star_table : unsigned { dialling = 1, idle = 2, calling = 4, unplugged = 8 };

void reload_star_cmd(pvxui& ui);

/// Runs the command whose code is exactly these keys; false when there is none.
bool run_star_cmd(pvxui& ui, star_table table, std::string_view keys);

/// Whether the keys are a code while dialling.
bool is_star_code(const pvxui& ui, std::string_view keys);

/// The length of the shortest such code with which the keys begin; 0 when there is none.
std::size_t leading_star_code(const pvxui& ui, std::string_view keys);

/// What was typed after the code that the store calls by this key.
std::string_view after_star_code(const pvxui& ui, std::string_view key, std::string_view keys);

/// In idle and during a call, a pause makes the phone forget the keys typed so far.
void forget_keys_later(pvxui& ui);
void calling_star_cmd_timeout(pvxui& ui);

} // namespace pvx::ui
