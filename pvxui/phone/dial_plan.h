// The dial plan: whether the digits typed so far are a whole number, and how a number is rewritten
// before it is sent.
//
// Rules are separated by '|' and read "pattern:transform". In a pattern 'x' is any character,
// "[2-5]" one of a list, and a final '.', ".T" or 'T' any continuation. The transform "-0+86" turns
// a leading 0 into 86.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pvx::ui {

struct dial_plan {
    std::string d_plan_b; // the rules made from the digit map
    bool digit_map_loaded = false;

    // Carried from key to key.
    std::string prefix_match; // the last pattern whose fixed leading part was completed
    std::string matched_pattern;
    std::string matched_rule;
    bool literal_match = false;
};

/// A dial plan with the digit map loaded.
dial_plan create_dial_plan();

/// Forgets the keys seen so far.
void dial_plan_buf_clearup(dial_plan& plan);

/// The built-in rule followed by those of DIAL_PLAN.
std::string get_prefix();

/// Whether the number is complete. Called after each key.
bool match_dial_rule(dial_plan& plan, std::string_view number);

/// The number as the first accepting rule rewrites it; nothing when it is refused. A `matched`
/// rule takes the place of the list.
std::optional<std::string> dial_plan_matching(std::string_view number, std::string_view rules,
                                              std::string_view matched = {});

} // namespace pvx::ui
