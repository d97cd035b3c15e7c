#include "browser/history.h"

#include "browser/params.h"

#include <algorithm>

namespace pvx::ui {
namespace {

auto find_entry(bstack& history, std::string_view name)
{
    return std::ranges::find(history.entries, name, &bstack_node::name);
}

const bstack_node& current_node(const bstack& history)
{
    return history.entries.empty() ? history.head : history.entries.back();
}

} // namespace

bool bstack_push_data(bstack& history, std::string_view name, std::string_view data)
{
    if (history.entries.size() == bstack::capacity || name.size() > bstack::max_name_length ||
        data.size() > bstack::max_data_length)
        return false;
    bstack_node entry{std::string(name), std::string(data)};
    history.entries.erase(find_entry(history, name), history.entries.end());
    history.entries.push_back(std::move(entry));
    return true;
}

void bstack_set_data(bstack& history, std::string_view name, std::string_view data)
{
    const auto entry = find_entry(history, name);
    if (entry != history.entries.end() && data.size() <= bstack::max_data_length)
        entry->data = data;
}

std::optional<std::string> bstack_pop_data(bstack& history, std::string_view key)
{
    auto& entries = history.entries;
    if (entries.size() <= 1) {
        bstack_clear(history);
        return std::nullopt;
    }
    if (const auto named = find_entry(history, key); named != entries.end())
        entries.erase(named + 1, entries.end());
    else if (key.empty())
        entries.pop_back();
    else
        return std::nullopt;
    return entries.back().data;
}

const std::string& bstack_current_name(const bstack& history)
{
    return current_node(history).name;
}

const std::string& bstack_current_data(const bstack& history)
{
    return current_node(history).data;
}

void bstack_clear(bstack& history)
{
    if (!history.entries.empty())
        history.head = std::move(history.entries.front());
    history.entries.clear();
}

int bstack_strcmp(std::string_view a, std::string_view b)
{
    return last_segment_of(a).compare(last_segment_of(b));
}

} // namespace pvx::ui
