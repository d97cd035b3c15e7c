#include "browser/page/tree.h"

#include "browser/http/failure_log.h"

#include <algorithm>
#include <mxml.h>

namespace pvx::ui {
namespace {

struct named_kind {
    std::string_view name;
    element_kind kind;
};

constexpr named_kind named_kinds[] = {
    {"item", element_kind::item},       {"menu", element_kind::menu},
    {"display", element_kind::display}, {"edit", element_kind::edit},
    {"hidden", element_kind::hidden},   {"input", element_kind::input},
    {"passwd", element_kind::passwd},   {"send", element_kind::send},
    {"ext", element_kind::ext},         {"write", element_kind::write},
    {"exit", element_kind::exit},       {"close", element_kind::close},
    {"text", element_kind::text},
};

/// Mini-XML makes elements of comments and declarations too.
bool is_markup(const page_element& element)
{
    const std::string_view name = mxmltree_getname(element);
    return name.starts_with('!') || name.starts_with('?');
}

/// Mini-XML takes a hundred bytes for each tag, attribute and word, and looks through all of an
/// element's attributes to add one. The longest menu has less than half of these.
bool has_too_many_nodes(std::string_view text)
{
    constexpr std::size_t most = 16384;
    constexpr std::string_view separators = " \t\r\n<=";
    std::size_t at = 0;
    for (std::size_t count = 0; count <= most && at < text.size(); ++count)
        at = text.find_first_not_of(separators, text.find_first_of(separators, at));
    return at < text.size();
}

/// The document's first element. After an XML declaration a page may do without a root of its own.
page_element find_root(const page_element& document)
{
    bool declared = false;
    for (auto* node = mxmlGetFirstChild(document.get()); node; node = mxmlGetNextSibling(node)) {
        if (mxmlGetType(node) != MXML_ELEMENT)
            continue;
        const page_element element(document, node);
        if (is_markup(element)) {
            declared = declared || mxmltree_getname(element).starts_with("?xml");
            continue;
        }
        const bool holds_page =
            mxmltree_type(element) == element_kind::command && !is_simple_node(element);
        return declared && !holds_page ? document : element;
    }
    return nullptr;
}

} // namespace

page_element parse_page(const std::string& text)
{
    // Neither byte occurs in UTF-8. They would switch the library to UTF-16, in which it can step
    // over the text's end.
    if (text.find_first_of("\xFE\xFF") != std::string::npos || has_too_many_nodes(text))
        return nullptr;

    // Beneath a node of ours, because the library loses a root of its own on some errors.
    const page_element document(mxmlNewElement(nullptr, "document"), mxmlDelete);
    if (!document || !mxmlLoadString(document.get(), text.c_str(), MXML_NO_CALLBACK))
        return nullptr;
    page_element root = find_root(document);
    return mxmlGetFirstChild(root.get()) ? root : nullptr;
}

page_element mxmlLoadString2(const std::function<std::optional<char>()>& read_character)
{
    std::string text;
    while (const char next = read_character().value_or('\0')) {
        if (text.size() == max_page_size)
            return nullptr;
        text += next;
    }
    return parse_page(text);
}

element_kind mxmltree_type(const page_element& element)
{
    if (is_markup(element)) {
        log_failure(EINVAL);
        return element_kind::markup;
    }
    const auto* found =
        std::ranges::find(named_kinds, mxmltree_getname(element), &named_kind::name);
    return found != std::end(named_kinds) ? found->kind : element_kind::command;
}

std::optional<element_kind> mxmltree_type2(const page_element& element)
{
    const auto children = element_children(element);
    if (children.empty())
        return std::nullopt;
    return mxmltree_type(children.front());
}

std::string_view mxmltree_getname(const page_element& element)
{
    return text_of(mxmlGetElement(element.get()));
}

std::optional<std::string_view> attribute(const page_element& element, std::string_view name)
{
    if (const char* value = mxmlElementGetAttr(element.get(), std::string(name).c_str()))
        return value;
    return std::nullopt;
}

std::vector<page_element> element_children(const page_element& element)
{
    std::vector<page_element> children;
    for (auto* node = mxmlGetFirstChild(element.get()); node; node = mxmlGetNextSibling(node)) {
        if (mxmlGetType(node) == MXML_ELEMENT && mxmlGetType(mxmlGetPrevSibling(node)) == MXML_TEXT)
            children.emplace_back(element, node);
    }
    return children;
}

bool is_simple_node(const page_element& element)
{
    return std::ranges::all_of(element_children(element), is_markup);
}

std::string mxmltree_gettext(const page_element& element)
{
    std::string text;
    for (auto* node = mxmlGetFirstChild(element.get()); node; node = mxmlGetNextSibling(node)) {
        if (mxmlGetType(node) != MXML_TEXT)
            continue;
        const std::string_view word = text_of(mxmlGetText(node, nullptr));
        if (word.empty() && text.empty())
            break; // it begins with a child, not with text
        if (!word.empty() && !text.empty())
            text += ' ';
        text += word;
    }
    return text;
}

} // namespace pvx::ui
