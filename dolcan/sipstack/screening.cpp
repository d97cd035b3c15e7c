/*
 * Bounds what a raw text can make libosip2's parsers build, by counting its line ends and
 * separators and by renaming multipart content types. For a datagram, longest_head first picks the
 * part to look at, and both the count and the renaming stay inside it; a session description is
 * counted whole. No state is kept, and mask_multipart copies the datagram only once it finds
 * something to rename.
 */
#include "sipstack/screening.h"

#include "common/text.h"
#include "sipstack/header_names.h"

#include <algorithm>

namespace pvx::dolcan {
namespace {

constexpr auto nowhere = std::string_view::npos;

/// No less than the library takes for the head. Its start line runs at least to the second blank,
/// whatever lies between.
std::string_view longest_head(std::string_view datagram)
{
    // With fewer than two blanks this is npos, both searches below find nothing, and the whole
    // datagram counts as head.
    const std::size_t second_blank = datagram.find(' ', datagram.find(' ') + 1);
    const std::string_view head = datagram.substr(0, datagram.find("\r\n\r\n", second_blank));
    return head.substr(0, head.find("\n\n", second_blank));
}

/// CR LF, CR and LF each end a line.
bool has_more_items(std::string_view text, std::string_view separators, std::size_t most)
{
    if (text.size() <= most)
        return false;
    std::size_t count = 0;
    for (char before = '\0'; const char c : text) {
        // A CR counts and an LF right after it does not, so "a,b\r\n" with a comma as separator
        // gives 2.
        count += c == '\r' || (c == '\n' && before != '\r') ||
                 std::ranges::find(separators, c) != separators.end();
        before = c;
    }
    return count > most;
}

bool ends_with_content_type(std::string_view text)
{
    text = trim(text);
    const std::string_view name = trim(text.substr(text.find_last_of("\r\n") + 1));
    return header_is_named(name, "Content-Type");
}

} // namespace

bool message_has_too_many_items(std::string_view datagram)
{
    return has_more_items(longest_head(datagram), ",;&", max_message_items);
}

bool sdp_has_too_many_items(std::string_view description)
{
    return has_more_items(description, " ", max_sdp_items);
}

std::optional<std::string> mask_multipart(std::string_view datagram)
{
    const std::string_view head = longest_head(datagram);
    std::optional<std::string> masked;
    for (std::size_t start = 0, colon; (colon = head.find(':', start)) != nowhere;
         start = colon + 1) {
        const std::size_t value = head.find_first_not_of(white_space, colon + 1);
        if (value == nowhere || !istarts_with(head.substr(value), "multipart") ||
            !ends_with_content_type(head.substr(start, colon - start)))
            continue;
        if (!masked)
            masked = datagram;
        // Both words have 9 letters, so offsets found in head stay right in the copy, for later
        // matches too.
        masked->replace(value, masked_multipart.size(), masked_multipart);
    }
    return masked;
}

} // namespace pvx::dolcan
