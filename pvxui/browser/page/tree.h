// A parsed page. Every element shares in the ownership of its document, so whoever holds one may
// go on reading it whatever the browser has loaded or closed meanwhile.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _mxml_node_s;

namespace pvx::ui {

constexpr std::size_t max_page_size = 1024 * 1024;

using page_element = std::shared_ptr<_mxml_node_s>;

enum class element_kind {
    item,
    menu,
    display,
    edit,
    hidden,
    input,
    passwd,
    send,
    ext,
    write,
    exit,
    close,
    text,
    command, // any other name
    markup,  // a comment or the like
};

/// The root element; none for a text that is no XML, or whose root is empty.
page_element parse_page(const std::string& text);

/// The same for a document that is read character by character, up to its end or a NUL.
page_element mxmlLoadString2(const std::function<std::optional<char>()>& read_character);

element_kind mxmltree_type(const page_element& element);

/// The kind of the first of element_children.
std::optional<element_kind> mxmltree_type2(const page_element& element);

std::string_view mxmltree_getname(const page_element& element);

/// Valid for as long as the element is held; nothing for no element.
std::optional<std::string_view> attribute(const page_element& element, std::string_view name);

/// The children that the language sees: those with white space or text before them.
std::vector<page_element> element_children(const page_element& element);

/// Whether it holds text alone.
bool is_simple_node(const page_element& element);

/// The element's own words, a blank between each two.
std::string mxmltree_gettext(const page_element& element);

} // namespace pvx::ui
