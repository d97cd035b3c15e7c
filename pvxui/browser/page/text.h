// The text that an element stands for: its words, with parameters filled in and escapes resolved.
#pragma once

#include "browser/page/tree.h"

namespace pvx::ui {

struct browser;

// The lengths of the language's fields, in bytes.
constexpr std::size_t max_name_length = 31;  // titles, labels, ids, names of variables and events
constexpr std::size_t max_value_length = 63; // of fields, variables and messages
constexpr std::size_t max_item_length = 127;
constexpr std::size_t max_screen_text_length = 255;
constexpr std::size_t max_line_length = 511;

/// At most `most` bytes of the text, without splitting a UTF-8 character.
std::string cut_text(std::string_view text, std::size_t most);

/// The text value: the blanks of the blank attribute, then the words, in which "@(name)" is the URL
/// parameter or else the variable of that name, and \r, \n and \t are those characters.
std::string mxmltree_gettext2(const browser& b, const page_element& element, std::size_t most);

/// The same without the backslash escapes.
std::string mxmltree_gettext3(const browser& b, const page_element& element, std::size_t most);

/// Printable ASCII, tab, line feed or carriage return.
constexpr bool safe_char(char c)
{
    return (c >= ' ' && c <= '~') || c == '\t' || c == '\n' || c == '\r';
}

} // namespace pvx::ui
