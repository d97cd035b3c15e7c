#include "browser/page/run.h"

#include "browser/browser_object.h"
#include "browser/http/failure_log.h"
#include "browser/navigation.h"
#include "browser/page/actions.h"
#include "browser/page/screens.h"
#include "runtime/log.h"

namespace pvx::ui {
namespace {

constexpr int max_nesting = 8;
constexpr std::string_view page_failed = "File.xml Error";

/// One level of pages that run pages. The level too many ends them all with the error screen.
class nesting_level {
public:
    explicit nesting_level(browser& b) : browser_(b)
    {
        if (++b.nesting > max_nesting) {
            log_failure(ELOOP);
            b.message = page_failed;
            browser_error_page(b);
        }
    }
    nesting_level(const nesting_level&) = delete;
    ~nesting_level() { --browser_.nesting; }

    bool too_deep() const { return browser_.nesting > max_nesting; }

private:
    browser& browser_;
};

/// An element that shows nothing. One that has no business here is passed over.
void run_unseen(browser& b, const page_element& element)
{
    if (mxmltree_type(element) == element_kind::ext) {
        if (!process_ext(b, element))
            log_failure();
    } else if (!run_if_action(b, element)) {
        log_failure(EINVAL);
    }
}

struct page_run {
    bool shown = false;
    bool failed = false;
    std::optional<std::string_view> next_page; // followed when nothing is shown
};

void run_top_element(browser& b, const page_element& element, page_run& run)
{
    if (const auto result = run_if_screen(b, element)) {
        run.shown |= result == screen_result::shown;
        run.failed |= result == screen_result::failed;
    } else {
        run_unseen(b, element);
    }
    if (const auto action = attribute(element, "action"))
        run.next_page = action;
}

} // namespace

bool browser_exec_buf(browser& b, const std::string& entry, history_fill fill)
{
    const nesting_level level(b);
    if (level.too_deep())
        return true;

    ++b.pages_left;
    b.bindings.clear();
    const page_element root = browser_load_buf(b, entry, fill);
    if (!root)
        return false;

    page_run run;
    const walk_end end = walk_children(b, root, [&](const page_element& element) {
        run_top_element(b, element, run);
        return true;
    });
    if (run.failed) {
        b.message = page_failed;
        return failed(EINVAL);
    }
    if (end == walk_end::complete && !run.shown && run.next_page)
        browser_get_page(b, *run.next_page);
    return true;
}

void process_common(browser& b, const page_element& root)
{
    const nesting_level level(b);
    if (level.too_deep())
        return;
    walk_children(b, root, [&](const page_element& element) {
        run_unseen(b, element);
        return true;
    });
}

bool process_exec(browser& b, std::string_view event)
{
    const unsigned before = b.pages_left;
    for (int slot = 0; const browser_event& binding : b.bindings) {
        dlog("browser->events[%d]->event=%s event=%s\n", slot++, binding.name, event);
        if (binding.name == event) {
            const page_element page = binding.page; // running it may drop the binding
            process_common(b, page);
            break;
        }
    }
    return b.pages_left == before;
}

} // namespace pvx::ui
