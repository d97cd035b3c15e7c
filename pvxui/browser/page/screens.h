// The elements that become a screen: menu, display and edit.
#pragma once

#include "browser/page/tree.h"

namespace pvx::ui {

struct browser;

enum class screen_result {
    shown,
    not_shown, // its time-out is 0, or a child has left the page
    failed,
};

/// Nothing when the element is of another kind.
std::optional<screen_result> run_if_screen(browser& b, const page_element& element);

} // namespace pvx::ui
