#include "phone/dial_plan.h"

#include "common/syscfg.h"
#include "common/text.h"
#include "phone/digit_map.h"
#include "runtime/log.h"

#include <algorithm>

namespace pvx::ui {
namespace {

constexpr std::string_view built_in_rules = "&xx:star_cmd|";
constexpr std::size_t max_rules = 255;
constexpr std::size_t max_number = 127;

bool is_wildcard(char c)
{
    return c == 'x' || c == 'X';
}

bool has_wildcard(std::string_view pattern)
{
    return std::ranges::any_of(pattern, is_wildcard);
}

/// Whether the text between '[' and ']' takes the character.
bool in_list(std::string_view list, char c)
{
    while (!list.empty()) {
        const bool range = list.size() >= 3 && list[1] == '-';
        const char last = range ? list[2] : list[0];
        if (c >= std::min(list[0], last) && c <= std::max(list[0], last))
            return true;
        list.remove_prefix(range ? 3 : 1);
    }
    return false;
}

/// In the fixed part of a pattern a range with equal bounds takes anything.
bool in_fixed_list(std::string_view list, char c)
{
    return (list.size() == 3 && list[1] == '-' && list[0] == list[2]) || in_list(list, c);
}

/// What is left of a pattern and a number that were compared for as long as both lasted.
struct walk_end {
    std::string_view pattern;
    std::string_view number;
    bool after_wildcard = false;
};

std::optional<walk_end> walk(std::string_view pattern, std::string_view number,
                             bool (*takes)(std::string_view list, char c))
{
    bool after_wildcard = false;
    while (!number.empty() && !pattern.empty() && pattern[0] != '.' && pattern != "T") {
        after_wildcard = is_wildcard(pattern[0]);
        if (pattern[0] == '[') {
            const auto [list, rest, closed] = split_once(pattern.substr(1), ']');
            if (!closed || !takes(list, number[0]))
                return std::nullopt;
            pattern = rest;
        } else if (after_wildcard || pattern[0] == number[0]) {
            pattern.remove_prefix(1);
        } else {
            return std::nullopt;
        }
        number.remove_prefix(1);
    }
    return walk_end{pattern, number, after_wildcard};
}

/// What is left of a pattern that takes any continuation.
bool is_open_end(std::string_view rest)
{
    return rest == "." || rest == ".T" || rest == "T";
}

bool match_rule_pattern(std::string_view pattern, std::string_view number)
{
    const auto end = walk(pattern, number, in_list);
    if (!end)
        return false;
    return (end->pattern.empty() && end->number.empty()) || is_open_end(end->pattern);
}

/// Whether the number has just covered the pattern's fixed leading part.
bool matched_prefix(std::string_view pattern, std::string_view number)
{
    const auto end = walk(pattern, number, in_fixed_list);
    return end && end->number.empty() && !end->after_wildcard &&
           (end->pattern.empty() || is_wildcard(end->pattern[0]));
}

bool examine_wildcard_rule(dial_plan& plan, std::string_view rule, std::string_view number)
{
    const std::string_view pattern = split_once(rule, ':').before;
    if (matched_prefix(pattern, number))
        plan.prefix_match = pattern;
    if (!match_rule_pattern(pattern, number))
        return false;

    dlog("Matched success!");
    if (plan.prefix_match == pattern) {
        plan.matched_pattern = pattern;
        plan.matched_rule = rule;
    }
    return true;
}

/// Applies a transform: "kept", "-removed", "+added", or "-removed+added".
std::optional<std::string> digits_normal_process(std::string_view number,
                                                 std::string_view transform)
{
    const auto [before_minus, after_minus, has_minus] = split_once(transform, '-');
    const bool removes = transform.starts_with('-');
    const auto [part, added, has_plus] = split_once(removes ? after_minus : before_minus, '+');
    const std::string_view kept = removes ? "" : part;
    const std::string_view removed = removes ? part : after_minus;

    if (!number.starts_with(kept) || !number.starts_with(removed)) {
        checkpoint();
        return std::nullopt;
    }
    if (removes || transform.starts_with('+'))
        number.remove_prefix(removed.size());
    return std::string(added).append(number);
}

/// Whether the number begins with what the pattern describes. A number from redial, the phone
/// book or a hot line may go on past the pattern, and is still the rule's to rewrite.
bool get_matching_prefix(std::string_view pattern, std::string_view number)
{
    if (!has_wildcard(pattern) && !contains(pattern, "["))
        return number.starts_with(pattern);
    const auto end = walk(pattern, number, in_list);
    return end && (end->pattern.empty() || is_open_end(end->pattern));
}

std::optional<std::string> match_plan_rule(std::string_view number, std::string_view rule)
{
    const auto [pattern, after_colon, has_pattern] = split_once(rule, ':');
    if (has_pattern && !get_matching_prefix(pattern, number))
        return std::nullopt;

    const std::string_view transform = has_pattern ? after_colon : rule;
    if (auto rewritten = digits_normal_process(number, transform))
        return rewritten;
    if (has_pattern && istarts_with(transform, "x"))
        return "";
    if (istarts_with(transform, "star_cmd")) {
        dlog("star cmd");
        return std::string(number);
    }
    return std::nullopt;
}

} // namespace

dial_plan create_dial_plan()
{
    dial_plan plan;
    load_digit_map(plan);
    return plan;
}

void dial_plan_buf_clearup(dial_plan& plan)
{
    plan.prefix_match.clear();
    plan.matched_pattern.clear();
    plan.matched_rule.clear();
    plan.literal_match = false;
}

std::string get_prefix()
{
    std::string rules = std::string(built_in_rules) + syscfg_text("DIAL_PLAN");
    if (rules.size() > max_rules) {
        // Half a rule would mean something else.
        dlog("DIAL_PLAN is too long: its last rules are left out");
        rules.resize(std::max(rules.rfind('|', max_rules), built_in_rules.size()));
    }
    return rules;
}

bool match_dial_rule(dial_plan& plan, std::string_view number)
{
    std::string text = get_prefix();
    if (use_load_digit_map(plan))
        text.append("|").append(plan.d_plan_b);

    bool complete = false;
    const auto rules = split(text, '|');
    for (const std::string_view& rule : rules) {
        const std::string_view pattern = split_once(rule, ':').before;
        const bool last = &rule == &rules.back();
        if (has_wildcard(pattern)) {
            if (!last || !plan.literal_match)
                complete |= examine_wildcard_rule(plan, rule, number);
        } else if (!last && pattern == number) {
            plan.literal_match = true;
            plan.prefix_match.clear();
            break;
        }
    }

    // Another rule's fixed part was completed meanwhile, so more digits may follow.
    if (plan.matched_pattern != plan.prefix_match)
        return false;
    plan.matched_pattern.clear();
    plan.prefix_match.clear();
    return complete;
}

std::optional<std::string> dial_plan_matching(std::string_view number, std::string_view rules,
                                              std::string_view matched)
{
    if (!matched.empty())
        rules = matched;
    if (rules.empty())
        return std::nullopt;
    dlog("dial plan: %s input: %s", rules, number);

    int bars_passed = 0;
    while (!rules.empty() && rules[0] != '|') {
        const auto [rule, rest, has_bar] = split_once(rules, '|');
        if (auto result = match_plan_rule(number, rule)) {
            if (result->size() <= max_number)
                return result;
            dlog("the rewritten number is too long");
            return std::nullopt;
        }
        bars_passed += has_bar;
        rules = rest;
    }
    // A plan of one rule only rewrites; it takes two to refuse a number.
    return bars_passed == 1 ? std::optional(std::string(number)) : std::nullopt;
}

} // namespace pvx::ui
