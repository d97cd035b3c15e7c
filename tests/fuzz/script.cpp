#include "tests/fuzz/script.h"

#include <algorithm>

namespace pvx::test {
namespace {

// Short scripts keep the search quick.
constexpr std::size_t max_pieces = 24;
constexpr std::size_t max_options = 8;
constexpr int max_cues = 32;

} // namespace

std::vector<std::string_view> pieces_of(std::string_view input)
{
    constexpr std::string_view cut = "\n~";
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t end = input.find(cut);
        pieces.push_back(input.substr(0, end));
        if (end == input.npos || pieces.size() == max_pieces)
            return pieces;
        input.remove_prefix(end + cut.size());
    }
}

std::vector<std::string> script_options(std::string_view input, const option_table& table)
{
    std::vector<std::string> options;
    for (const char letter : pieces_of(input).front().substr(0, max_options)) {
        if (const auto found = table.find(letter); found != table.end())
            options.insert(options.end(), found->second.begin(), found->second.end());
    }
    return options;
}

void script_play(std::string_view input, const cue_table& cues,
                 const std::function<void(std::string_view)>& deliver)
{
    const std::vector<std::string_view> pieces = pieces_of(input);
    int cues_left = max_cues;
    for (auto piece = pieces.begin() + 1; piece != pieces.end(); ++piece) {
        if (!piece->starts_with('!')) {
            deliver(*piece);
            continue;
        }
        for (const char letter : *piece) {
            if (const auto cue = cues.find(letter); cue != cues.end() && cues_left-- > 0)
                cue->second();
        }
    }
}

std::string fill_in(std::string_view text, const std::map<std::string_view, std::string>& values)
{
    std::string filled;
    while (!text.empty()) {
        const auto named = std::ranges::find_if(values, [&](const auto& value) {
            return text.front() == value.first.front() && text.starts_with(value.first);
        });
        const bool is_plain = named == values.end();
        filled += is_plain ? text.substr(0, 1) : named->second;
        text.remove_prefix(is_plain ? 1 : named->first.size());
    }
    return filled;
}

} // namespace pvx::test
