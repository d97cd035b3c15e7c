// Fetching and parsing pages. What the browser runs, and what its history keeps, is an entry:
// "URL:GET:" or "URL:POST:" and an address, or else the text of a page itself.
#pragma once

#include "browser/http/httpc.h"
#include "browser/page/tree.h"

namespace pvx::ui {

struct browser;

/// What a page that is fetched does to the history.
enum class history_fill {
    none,
    push,
    replace, // the entry of the same name
};

std::string page_entry(http_method method, std::string_view address);

/// The entry's page. Without one, the browser's message says why.
page_element browser_load_buf(browser& b, const std::string& entry, history_fill fill);

/// A page for exec: fetched without the variables, and unknown to the history.
page_element mxmltree_load_buf(browser& b, std::string_view address);

struct split_response {
    bool ok = false;
    std::string text; // the body, or else what went wrong
};

/// Takes apart a whole HTTP answer that is in memory.
split_response parse_mxmlbuf(std::string_view response);

} // namespace pvx::ui
