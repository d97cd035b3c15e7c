/*
 * Builds the pages for the phone's browser as text: menus of links, lists of calls and phone book
 * entries, an edit form, and pages that close themselves. page() wraps the elements that the small
 * helpers make, and a page can also carry a line for the phone logic through tell_phone(). Numbers
 * and names from records pass through escape(), and a number to dial first through dial_text(),
 * which gives an empty text for one that must not be sent.
 */
#include "sim/web/pages.h"

#include "common/format.h"
#include "sim/base/printable.h"

#include <algorithm>

namespace pvx::sim {
namespace {

constexpr std::size_t max_number = 48;
constexpr std::size_t max_items = 100;

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string escape(std::string_view text)
{
    std::string safe;
    for (const char c : printable(text)) {
        // Quotes are replaced too, since the result also stands inside attributes, as in
        // number_item().
        if (contains("<>&\"'", {&c, 1}))
            safe += format("&#%d;", static_cast<unsigned char>(c));
        else if (c == '\\') // the browser would make a line end of it and an 'n'
            safe += '/';
        else if (c == '(' && safe.ends_with('@')) // and a variable of this
            safe += " (";
        else
            safe += c;
    }
    return safe;
}

// The browser skips an element that has no white space before it, so each has its own line.
std::string page(std::string_view elements)
{
    return format("<page>\n%s</page>\n", elements);
}

/// A line for the phone logic, through the pipe that it reads.
std::string tell_phone(std::string_view line)
{
    // The backslash and 'n' for the browser are added after escape(), which would make a slash of
    // that backslash.
    return format("<write path=\"/etc/ipin\">%s\\n</write>\n", escape(line));
}

std::string link(std::string_view text, std::string_view address)
{
    // Nothing is escaped here, so this is for fixed texts, not for those from records.
    return format("<item href=\"%s\">%s</item>\n", address, text);
}

std::string menu(std::string_view title, std::string_view attributes, std::string_view items)
{
    if (items.empty())
        return format("<display title=\"%s\" timeout=\"3\">%s\\n(empty)</display>\n", title, title);
    return format("<menu title=\"%s\" timeout=\"60\" %s>\n%s</menu>\n", title, attributes, items);
}

std::string number_menu(std::string_view title, std::string_view style, std::string_view address,
                        std::string_view items)
{
    return menu(title, format(R"(style="%s" id="number" href="%s")", style, address), items);
}

std::string number_item(std::string_view number, std::string_view name)
{
    // Number and name are shown once if they are equal; with an empty name, trim() removes the
    // space left after the number.
    const std::string both = name == number ? std::string(name) : format("%s %s", number, name);
    return format("<item value=\"%s\">%s</item>\n", escape(number),
                  trim(both).empty() ? "(unknown)" : escape(trim(both)));
}

} // namespace

std::string dial_text(std::string_view number)
{
    // "#1201" becomes "201". For a lone "#", min() keeps the removal within the text, which is
    // then refused as empty.
    if (number.starts_with('#')) // with several accounts, a record begins with the one it used
        number.remove_prefix(std::min<std::size_t>(2, number.size()));
    const auto harmless = [](char c) {
        return is_digit(c) || is_letter(c) || contains("*#+.-_", {&c, 1});
    };
    if (number.empty() || number.size() > max_number || !std::ranges::all_of(number, harmless))
        return {};

    // Call control takes a text that begins like one of its commands for that command.
    if (is_letter(number.front()))
        return format("sip:%s", number);
    // A number may still begin with "#" once the account is removed: "#1#21" leaves "#21", which
    // gives an empty text.
    return std::string(contains("#_", number.substr(0, 1)) ? "" : number);
}

std::string main_page(bool with_editing)
{
    std::string items;
    for (const call_list_kind& kind : call_list_kinds)
        items += link(kind.title, kind.page);
    items += link("Phone book", book_address);
    if (with_editing)
        items += link("New entry", new_entry_address) + link("Delete entry", delete_entry_address);
    return page(menu("Menu", "", items));
}

std::string call_list_page(const call_list_kind& kind)
{
    std::string items;
    for (const call_record& call : read_call_list(kind.list))
        items += number_item(call.number, call.name);
    // Compared by address: the caller has to pass the element of call_list_kinds itself, since a
    // copy would not match and READ would not be sent.
    const bool missed = &kind == &call_list_kinds.front();
    return page((missed ? tell_phone("READ") : "") +
                number_menu(kind.title, "record", dial_address, items));
}

std::string book_page(std::string_view title, std::string_view address)
{
    std::vector<book_entry> entries = read_phone_book();
    // min() lets resize() only shorten the list; a short one would otherwise be filled up with
    // empty entries.
    entries.resize(std::min(entries.size(), max_items));
    std::string items;
    for (const book_entry& entry : entries)
        items += number_item(entry.number, entry.name);
    return page(number_menu(title, "pbook", address, items));
}

std::string new_entry_page()
{
    return page(format("<edit title=\"New entry\" timeout=\"60\" OnInput=\"%s\">\n"
                       "<input id=\"name\" title=\"Name\" charset=\"ALPHABET\"/>\n"
                       "<input id=\"number\" title=\"Number\" charset=\"DTMF\"/>\n"
                       "</edit>\n",
                       new_entry_address));
}

std::string dial_page(std::string_view number)
{
    // For "reception" the line becomes "Dsip:reception"; a refused number sends nothing to the
    // phone logic.
    const std::string text = dial_text(number);
    if (text.empty())
        return closing_page("No number to dial");
    return page(tell_phone("D" + text) + "<close/>\n");
}

std::string closing_page(std::string_view text)
{
    return page(format("<close timeout=\"1\">%s</close>\n", text));
}

} // namespace pvx::sim
