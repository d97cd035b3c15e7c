// The digit map: lines of "prefix,count" in /tmp/digit_map, which become rules of the dial plan
// that tell when a number is complete.
#pragma once

#include "phone/dial_plan.h"

namespace pvx::ui {

constexpr std::size_t max_digit_map_rules = 8191;

/// The rules for the lines of a digit map: "13,9" becomes "013xxxxxxxxx:|".
std::string parse_dial_plan(std::string_view digit_map);

/// Reads the file, unless that was done before.
void load_digit_map(dial_plan& plan);

bool use_load_digit_map(const dial_plan& plan);

/// The digit map's rules followed by the text.
std::string get_digit_map(const dial_plan& plan, std::string_view text);

} // namespace pvx::ui
