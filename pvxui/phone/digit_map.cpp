#include "phone/digit_map.h"

#include "common/files.h"
#include "common/syscfg.h"
#include "common/text.h"
#include "runtime/log.h"

namespace pvx::ui {
namespace {

constexpr std::string_view digit_map_path = "/tmp/digit_map";
constexpr std::size_t max_file_size = 4096;
constexpr int max_count = 127; // no longer number can be typed

std::string rule_for_line(std::string_view line)
{
    const auto [before_comma, count_text, has_comma] = split_once(line, ',');
    if (!has_comma)
        return std::string(line);

    const int count = to_int(count_text);
    if (count < 0 || count > max_count) {
        dlog("digit map: count out of range: %.40s", line);
        return {};
    }
    const std::string_view prefix = split_once(trim(before_comma), ' ').before;
    return format("%s%s%s:|", prefix.starts_with('0') ? "" : "0", prefix, std::string(count, 'x'));
}

} // namespace

std::string parse_dial_plan(std::string_view digit_map)
{
    std::string rules;
    for (const std::string_view line : split(digit_map, '\n')) {
        const std::string rule = rule_for_line(line);
        if (rules.size() + rule.size() > max_digit_map_rules) {
            dlog("digit map: too many rules, the last ones are left out");
            break;
        }
        rules += rule;
    }
    return rules;
}

void load_digit_map(dial_plan& plan)
{
    if (plan.digit_map_loaded)
        return;
    plan.d_plan_b.clear();

    auto text = read_file(digit_map_path, max_file_size + 1);
    if (!text)
        return;
    if (text->size() > max_file_size) {
        dlog("digit map: the file is too long, its last lines are left out");
        text->resize(text->rfind('\n') + 1);
    }
    if (text->empty()) {
        dlog("No digit map loaded!");
        return;
    }
    plan.d_plan_b = parse_dial_plan(*text);
    plan.digit_map_loaded = true;
}

bool use_load_digit_map(const dial_plan& plan)
{
    return plan.digit_map_loaded && syscfg_flag("USE_LOADED_DIGIT_MAP");
}

std::string get_digit_map(const dial_plan& plan, std::string_view text)
{
    return (plan.d_plan_b + std::string(text)).substr(0, max_digit_map_rules);
}

} // namespace pvx::ui
