// The page history: the path from the first page to the one shown, not a log of every visit. An
// entry is a page's name and what it takes to show the page again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pvx::ui {

struct bstack_node {
    std::string name;
    std::string data;
};

struct bstack {
    static constexpr std::size_t capacity = 16;
    static constexpr std::size_t max_name_length = 127;
    static constexpr std::size_t max_data_length = 1023;

    std::vector<bstack_node> entries; // oldest first

    /// The first entry outlasts the emptying of the history: it is where errors lead back to.
    bstack_node head;
};

/// Adds an entry, or cuts the history back to the entry of that name. False, and nothing changes,
/// when the history is full or the name or the data too long.
bool bstack_push_data(bstack& history, std::string_view name, std::string_view data);

/// Replaces the data of the entry of that name, if there is one and the data fits.
void bstack_set_data(bstack& history, std::string_view name, std::string_view data);

/// Steps back to the entry that the key names, or by one entry for an empty key, and gives its
/// data. Stepping back from the first entry gives nothing and empties the history.
std::optional<std::string> bstack_pop_data(bstack& history, std::string_view key);

/// Of the newest entry, or of the head when the history is empty.
const std::string& bstack_current_name(const bstack& history);
const std::string& bstack_current_data(const bstack& history);

void bstack_clear(bstack& history);

/// Compares the last path segments of two names.
int bstack_strcmp(std::string_view a, std::string_view b);

} // namespace pvx::ui
