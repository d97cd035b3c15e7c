// The input of a door into a running program. It is cut at each '~' that begins a line:
//
//     tq          letters that choose the program's options
//     ~!ld        after '!', cues: each letter is something that a well-behaved neighbour does
//     ~SIP/2.0    anything else goes through the door
//
// So the search finds the states as well as the bytes. Letters without a meaning are passed over.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pvx::test {

/// The pieces of an input, at least one and never more than a few dozen.
std::vector<std::string_view> pieces_of(std::string_view input);

using option_table = std::map<char, std::vector<std::string>>;
using cue_table = std::map<char, std::function<void()>>;

/// What the table has for the letters of the first piece.
std::vector<std::string> script_options(std::string_view input, const option_table& table);

/// Runs through the other pieces.
void script_play(std::string_view input, const cue_table& cues,
                 const std::function<void(std::string_view)>& deliver);

/// Replaces each placeholder, none of which may begin with another.
std::string fill_in(std::string_view text, const std::map<std::string_view, std::string>& values);

} // namespace pvx::test
