// The elements that act and show no page: hidden, send, write, exit, close, ext and the commands.
#pragma once

#include "browser/page/tree.h"

namespace pvx::ui {

struct browser;

enum class walk_end {
    complete,
    failed,    // the visitor said so
    page_left, // a child closed the browser or went elsewhere
};

walk_end walk_children(browser& b, const page_element& parent,
                       const std::function<bool(const page_element&)>& visit);

/// Runs an element that may stand anywhere (all but ext), and logs its failure, which stops
/// nothing. False when the element is of another kind.
bool run_if_action(browser& b, const page_element& element);

/// For a child that may not stand where it does: goes back a page, and is false.
bool reject_child(browser& b);

/// Calls the methods that the children name, and hands each of those to `called` afterwards.
bool process_ext(browser& b, const page_element& element,
                 const std::function<void(const page_element&)>& called = {});

/// Writes at the start of a file, pipe or device that exists. Failures are not reported.
void write_into_file(std::string_view path, std::string_view text);

} // namespace pvx::ui
